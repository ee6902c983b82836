#!/usr/bin/env bash
# The install step of an update, as "CLOSE" runs it (pkexec velmora-tool
# install-update FILE, here as root directly): the package and its statement
# lie in a desk user's folder, where that user can change them after the
# download. A package swapped in there is refused at install, saying so, and
# nothing is installed; the genuine one (the release build's signed package)
# is installed with apt, and removed again at the end. Needs root, the signed
# package of scripts/package --sign and a machine without velmora installed;
# skipped (77) otherwise.
#   tests/host/test_update_install.sh RELEASE_BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
arch=$(dpkg --print-architecture)
deb=$build/velmora_${version}_${arch}.deb
tool=$build/tools/velmora-tool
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
cleanup() {
  if dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q "installed"; then
    apt-get purge -y -qq -o DPkg::Lock::Timeout=300 velmora >/dev/null 2>&1 || echo "could not remove velmora again" >&2
  fi
  ((had_cache)) || rmdir "$cache" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
installed() { dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q "install ok installed"; }

# The desk user's folder, as the download left it.
desk=$work/desk
mkdir -m 700 "$desk"
download=$desk/vl_linux_update.deb
cp "$deb.sig" "$download.sig"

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
"$tool" install-update "$download" >"$work/swapped.out" 2>&1 || rc=$?
cat "$work/swapped.out"
((rc == 1)) || fail "the swapped package's install step ended with $rc, not 1"
grep -q "^The update was not installed: $download is not the package the update key signed" "$work/swapped.out" \
  || fail "the refusal does not say that the package is not the signed one"
grep -q "changed after its download" "$work/swapped.out" || fail "the refusal does not say the file was changed"
installed && fail "the swapped package was installed"
[[ ! -e $work/ran-as-root ]] && [[ -z $(find "$cache" -name 'velmora-update-*' 2>/dev/null) ]] \
  || fail "the swapped package ran or left its copy behind"

# A statement that is no signed one: refused too, nothing installed.
cp "$deb" "$download"
printf 'velmora-update-1\nplatform=linux\n' >"$download.sig"
rc=0
"$tool" install-update "$download" >"$work/statement.out" 2>&1 || rc=$?
((rc == 1)) && grep -q "^The update was not installed: " "$work/statement.out" \
  || fail "a package without its signed statement was not refused: $(cat "$work/statement.out")"
installed && fail "a package without its signed statement was installed"

# Not root: refused before anything is read.
if command -v runuser >/dev/null && id nobody >/dev/null 2>&1; then
  rc=0
  runuser -u nobody -- "$tool" install-update "$download" >"$work/user.out" 2>&1 || rc=$?
  ((rc == 1)) && grep -q "needs root" "$work/user.out" || fail "the install step ran without root: $(cat "$work/user.out")"
fi

# The genuine package: installed, from root's own copy.
cp "$deb.sig" "$download.sig"
rc=0
"$tool" install-update "$download" >"$work/genuine.out" 2>&1 || rc=$?
((rc == 0)) || fail "the genuine package's install step ended with $rc: $(tail -n 20 "$work/genuine.out")"
grep -q "The update $version is installed." "$work/genuine.out" || fail "the install step does not say it installed"
installed || fail "the genuine package is not installed"
[[ $(dpkg-query -W -f='${Version}' velmora 2>/dev/null) == "$version" ]] || fail "the installed version is not $version"
[[ $(env -u LD_LIBRARY_PATH /usr/bin/velmora-tool version 2>/dev/null) == "$version" ]] \
  || fail "the installed velmora-tool does not report $version"
[[ -z $(find "$cache" -name 'velmora-update-*' 2>/dev/null) ]] || fail "the checked copy was left in $cache"
[[ $(stat -c '%u %a' "$cache") == "0 755" ]] || fail "$cache is not root's, mode 755"

finish test_update_install
