#!/usr/bin/env bash
# The install step of an update, as "CLOSE" runs it (pkexec
# velmora-install-update FILE, here as root directly): the package and its
# statement lie in a desk user's folder, where that user can change them after
# the download. A package swapped in there, a link in place of it, and a step
# stopped by a signal are refused at install, saying so, and nothing is
# installed; copies a step before left are cleared; the genuine one (the
# release build's signed package) is installed with apt. Then, with a key of
# the test's own as root's update key: a downgrade signed for another
# installed version is refused, one signed for this one installed, and a
# package apt cannot install is refused with apt's reason. Everything is
# removed again at the end. Needs root, the signed package of scripts/package
# --sign and a machine without velmora installed; skipped (77) otherwise.
#   tests/host/test_update_install.sh RELEASE_BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
arch=$(dpkg --print-architecture)
deb=$build/velmora_${version}_${arch}.deb
tool=$build/tools/velmora-install-update
skip() {
  echo "test_update_install: $*; skipped"
  exit 77
}
[[ $(id -u) == 0 ]] || skip "the install step runs as root, and this run is not root's"
[[ -f $deb && -f $deb.sig ]] || skip "no signed package $deb (scripts/package --sign makes it)"
[[ -x $tool ]] || skip "no $tool"
command -v apt-get >/dev/null || skip "no apt-get on this machine"
if dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q "install ok installed"; then
  skip "velmora is installed on this machine, and the test would replace it"
fi
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
cache=/var/cache/velmora
had_cache=0
[[ -d $cache ]] && had_cache=1
root_key=/etc/velmora/update-key
had_etc=0
[[ -d /etc/velmora ]] && had_etc=1
cleanup() {
  if dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q "installed"; then
    apt-get purge -y -qq -o DPkg::Lock::Timeout=300 velmora >/dev/null 2>&1 || echo "could not remove velmora again" >&2
  fi
  if [[ -f $work/root-key.saved ]]; then
    cp -p "$work/root-key.saved" "$root_key"
  elif [[ -f $work/root-key.ours ]]; then
    rm -f "$root_key"
    ((had_etc)) || rmdir /etc/velmora 2>/dev/null || true
  fi
  ((had_cache)) || rm -rf "$cache"
  rm -rf "$work"
}
trap cleanup EXIT
installed() { dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q "install ok installed"; }

# The desk user's folder, as the download left it.
desk=$work/desk
mkdir -m 700 "$desk"
download=$desk/vl_linux_update.deb
cp "$deb.sig" "$download.sig"

# A copy a step before left behind (a power cut during its copy), and a link
# of that name: both are cleared when the next step starts; what the link
# points to stays.
mkdir -p -m 755 "$cache"
printf 'partial' >"$cache/velmora-update-stale1.deb"
printf 'kept' >"$work/kept"
ln -s "$work/kept" "$cache/velmora-update-stale2.deb"

# Swapped after the download: another package of the same name and version,
# whose maintainer script would run as root.
mkdir -p "$work/fake/DEBIAN"
cat >"$work/fake/DEBIAN/control" <<EOF
Package: velmora
Version: $version
Architecture: $arch
Maintainer: Someone <someone@example.invalid>
Description: not the signed package
EOF
printf '#!/bin/sh\ntouch %s/ran-as-root\n' "$work" >"$work/fake/DEBIAN/postinst"
chmod 755 "$work/fake/DEBIAN/postinst"
dpkg-deb --root-owner-group --build "$work/fake" "$download" >/dev/null
rc=0
"$tool" "$download" >"$work/swapped.out" 2>&1 || rc=$?
cat "$work/swapped.out"
((rc == 1)) || fail "the swapped package's install step ended with $rc, not 1"
grep -q "^The update was not installed: $download is not the package the update key signed" "$work/swapped.out" \
  || fail "the refusal does not say that the package is not the signed one"
grep -q "changed after its download" "$work/swapped.out" || fail "the refusal does not say the file was changed"
installed && fail "the swapped package was installed"
[[ ! -e $work/ran-as-root ]] && [[ -z $(find "$cache" -name 'velmora-update-*' 2>/dev/null) ]] \
  || fail "the swapped package ran or left its copy behind"
[[ $(cat "$work/kept") == kept ]] || fail "clearing the stale copies changed what a link pointed to"

# A link in place of the file, or of its statement: refused as a link.
for which in file statement; do
  cp "$deb" "$download"
  cp "$deb.sig" "$download.sig"
  if [[ $which == file ]]; then
    ln -sf "$deb" "$download"
    want="$download is a link, not the downloaded file"
  else
    ln -sf "$deb.sig" "$download.sig"
    want="$download.sig is a link, not the update's signed statement"
  fi
  rc=0
  "$tool" "$download" >"$work/link.out" 2>&1 || rc=$?
  ((rc == 1)) && grep -qF "The update was not installed: $want" "$work/link.out" \
    && ! grep -q "Too many levels" "$work/link.out" || fail "a link as the $which: $(cat "$work/link.out")"
  installed && fail "the package behind a link was installed"
  rm -f "$download" "$download.sig"
done

# Stopped by a signal (a hang-up, Ctrl-C, a kill) while it copies a large
# file: it says so and leaves no copy behind. The file is sparse, of nearly
# the largest size an update may have, so that the copy takes long enough to
# be caught.
cp "$deb.sig" "$download.sig"
truncate -s $(((1 << 30) - 1)) "$download"
for signal in HUP INT TERM; do
  "$tool" "$download" >"$work/signal.out" 2>&1 &
  pid=$!
  for _ in $(seq 2000); do
    [[ -n $(find "$cache" -name 'velmora-update-*' 2>/dev/null) ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  kill -"$signal" "$pid" 2>/dev/null || true
  rc=0
  wait "$pid" || rc=$?
  ((rc == 1)) && grep -q "^The update was not installed: the install step was stopped" "$work/signal.out" \
    || fail "SIG$signal during the copy: exit $rc, $(cat "$work/signal.out")"
  [[ -z $(find "$cache" -name 'velmora-update-*' 2>/dev/null) ]] || fail "SIG$signal left a copy in $cache"
done
installed && fail "a stopped step installed the package"
rm -f "$download"

# A statement that is no signed one: refused too, nothing installed.
cp "$deb" "$download"
printf 'velmora-update-1\nplatform=linux\n' >"$download.sig"
rc=0
"$tool" "$download" >"$work/statement.out" 2>&1 || rc=$?
((rc == 1)) && grep -q "^The update was not installed: " "$work/statement.out" \
  || fail "a package without its signed statement was not refused: $(cat "$work/statement.out")"
installed && fail "a package without its signed statement was installed"

# Not root: refused before anything is read.
if command -v runuser >/dev/null && id nobody >/dev/null 2>&1; then
  rc=0
  runuser -u nobody -- "$tool" "$download" >"$work/user.out" 2>&1 || rc=$?
  ((rc == 1)) && grep -q "needs root" "$work/user.out" || fail "the install step ran without root: $(cat "$work/user.out")"
fi

# The genuine package: installed, from root's own copy.
cp "$deb.sig" "$download.sig"
rc=0
"$tool" "$download" >"$work/genuine.out" 2>&1 || rc=$?
((rc == 0)) || fail "the genuine package's install step ended with $rc: $(tail -n 20 "$work/genuine.out")"
grep -q "The update $version is installed." "$work/genuine.out" || fail "the install step does not say it installed"
installed || fail "the genuine package is not installed"
[[ $(dpkg-query -W -f='${Version}' velmora 2>/dev/null) == "$version" ]] || fail "the installed version is not $version"
[[ $(env -u LD_LIBRARY_PATH /usr/bin/velmora-tool version 2>/dev/null) == "$version" ]] \
  || fail "the installed velmora-tool does not report $version"
[[ -z $(find "$cache" -name 'velmora-update-*' 2>/dev/null) ]] || fail "the checked copy was left in $cache"
[[ $(stat -c '%u %a' "$cache") == "0 755" ]] || fail "$cache is not root's, mode 755"

# From here root's update key is one of the test's own (the administrator's
# key file, if there is one, is put back at the end), so that the test can
# sign packages of its own.
openssl genpkey -algorithm ed25519 -out "$work/key.pem" 2>/dev/null
mkdir -p /etc/velmora
[[ -e $root_key ]] && cp -p "$root_key" "$work/root-key.saved"
openssl pkey -in "$work/key.pem" -pubout -outform DER | tail -c 32 | base64 >"$root_key"
chmod 644 "$root_key"
touch "$work/root-key.ours"
signer=$build/tools/velmora-tool
# A package of velmora's name: VERSION, and DEPENDS when given.
fake() {
  rm -rf "$work/pkg" && mkdir -p "$work/pkg/DEBIAN"
  {
    printf 'Package: velmora\nVersion: %s\nArchitecture: %s\n' "$1" "$arch"
    [[ -z ${2:-} ]] || printf 'Depends: %s\n' "$2"
    printf 'Maintainer: Someone <someone@example.invalid>\nDescription: a test package\n'
  } >"$work/pkg/DEBIAN/control"
  dpkg-deb --root-owner-group --build "$work/pkg" "$download" >/dev/null
}
step() { # NAME: runs the step on the download, its output in $work/NAME.out, its exit in rc
  rc=0
  "$tool" "$download" >"$work/$1.out" 2>&1 || rc=$?
}

# A downgrade signed to replace another version than the installed one (a
# statement kept from an earlier withdrawal) is refused; so is one whose
# downgrade line names no version (as they were once signed).
fake 0.0.1
"$signer" sign-update --downgrade-from 9.9.9 "$work/key.pem" 0.0.1 "$download" >/dev/null
step replay
((rc == 1)) && grep -q "older than the installed version \"$version\", and is signed to replace version \"9.9.9\" only" \
  "$work/replay.out" || fail "a downgrade of another version: exit $rc, $(cat "$work/replay.out")"
printf 'velmora-update-1\nplatform=linux\nversion=0.0.1\nsha256=%s\ndowngrade=allowed\n' \
  "$(sha256sum "$download" | cut -d' ' -f1)" >"$work/old.sig"
sig=$(openssl pkeyutl -sign -inkey "$work/key.pem" -rawin -in "$work/old.sig" | base64 -w0)
{ cat "$work/old.sig"; printf 'signature=%s\n' "$sig"; } >"$download.sig"
step unnamed
((rc == 1)) && grep -q "downgrade line names no version it replaces" "$work/unnamed.out" \
  || fail "a downgrade that names no version: exit $rc, $(cat "$work/unnamed.out")"
[[ $(dpkg-query -W -f='${Version}' velmora) == "$version" ]] || fail "a refused downgrade changed the package"

# A package apt cannot install (a dependency no archive has): refused with
# what apt said, not with a pointer to messages no one sees.
fake "$version.1" velmora-test-dependency-nowhere
"$signer" sign-update "$work/key.pem" "$version.1" "$download" >/dev/null
step apt
((rc == 1)) && grep -q "^The update was not installed: apt-get could not install the package (exit [0-9]*): .*velmora-test-dependency-nowhere" \
  "$work/apt.out" && ! grep -q "messages are above" "$work/apt.out" || fail "apt's failure: exit $rc, $(cat "$work/apt.out")"
[[ $(dpkg-query -W -f='${Version}' velmora) == "$version" ]] || fail "the package apt refused changed the installed one"

# The downgrade signed to replace the installed version: installed.
fake 0.0.1
"$signer" sign-update --downgrade-from "$version" "$work/key.pem" 0.0.1 "$download" >/dev/null
step downgrade
((rc == 0)) && [[ $(dpkg-query -W -f='${Version}' velmora) == 0.0.1 ]] \
  || fail "the downgrade of the installed version: exit $rc, $(tail -n 20 "$work/downgrade.out")"

finish test_update_install
