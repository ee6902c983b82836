#!/usr/bin/env bash
# The Debian package that scripts/package made, as a clinic's administrator
# gets it: lintian finds no error in it and no binary without hardening, its programs and libraries are
# stripped, it runs no maintainer script, its documents are in place, its
# installed tool reports the package's version, and a signed statement beside
# it (scripts/package --sign) names it and verifies with the key the release
# build carries. Skipped (77) when there is no package yet.
#   tests/host/test_package.sh RELEASE_BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
arch=$(dpkg --print-architecture)
deb=$build/velmora_${version}_${arch}.deb
if [[ ! -f $deb ]]; then
  echo "test_package: no $deb (scripts/package makes it); skipped"
  exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# Lintian: every error fails; warnings and notes are shown. The hardening
# tags are informational ones, shown with --display-info, and fail too: the
# programs and libraries are built with the hardening Debian's own use.
rc=0
lintian --allow-root --display-info --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || rc=$?
cat "$work/lintian"
case $rc in
  0) ;;
  2) fail "lintian reports $(grep -c '^E: ' "$work/lintian") errors" ;;
  *) fail "lintian could not check the package (exit $rc)" ;;
esac
if grep -E '^[EWI]: velmora: hardening-' "$work/lintian" >"$work/hardening"; then
  fail "lintian finds binaries without hardening: $(tr '\n' ';' <"$work/hardening")"
fi
# What lintian cannot see in a binary without a fortifiable call (its
# override says which): every compile command of the build had the flags.
commands=$build/compile_commands.json
if [[ -f $commands ]]; then
  total=$(grep -c '"command":' "$commands")
  for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection; do
    have=$(grep '"command":' "$commands" | grep -c -- " $flag ") || true
    ((have == total)) || fail "$((total - have)) of $total compile commands lack $flag"
  done
else
  fail "no $commands to tell the release build's flags"
fi

[[ $(dpkg-deb --field "$deb" Version) == "$version" ]] || fail "the package's version is not $version"
# The programs it starts and the authorities its https downloads are checked
# against, which apt does not bring in as a recommendation when the install
# step installs it (--no-install-recommends).
depends=$(dpkg-deb --field "$deb" Depends)
for package in pkexec ca-certificates xdg-utils; do
  [[ ", $depends," == *", $package"[,\ ]* ]] || fail "the package does not depend on $package: $depends"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -t >"$work/control"
for script in preinst postinst prerm postrm triggers; do
  grep -qx "./$script" "$work/control" && fail "the package has a $script"
done

dpkg-deb --extract "$deb" "$work/root"
for doc in copyright changelog.gz README.md; do
  [[ -s $work/root/usr/share/doc/velmora/$doc ]] || fail "no /usr/share/doc/velmora/$doc"
done
gzip -t "$work/root/usr/share/doc/velmora/changelog.gz" || fail "the changelog is not gzip"
zcat "$work/root/usr/share/doc/velmora/changelog.gz" | head -n 1 | grep -q "^velmora ($version) " \
  || fail "the changelog's newest entry is not $version"
for elf in usr/bin/velmora usr/bin/velmora-tool usr/lib/velmora/velmora-install-update usr/lib/velmora/libvelmora-app.so \
  usr/lib/velmora/libvelmora-engine.so; do
  info=$(file -b "$work/root/$elf")
  [[ $info == *ELF* && $info == *", stripped"* ]] || fail "$elf is not stripped: $info"
done
reported=$(env -u LD_LIBRARY_PATH "$work/root/usr/bin/velmora-tool" version) || true
[[ $reported == "$version" ]] || fail "the packaged tool reports '$reported', not $version"

# The signed statement, checked with the key the release build carries.
if [[ -f $deb.sig ]]; then
  key=$(sed -n 's/^VELMORA_UPDATE_PUBLIC_KEY:STRING=//p' "$build/CMakeCache.txt")
  [[ -n $key ]] || fail "a signed package from a build without an update key"
  mapfile -t lines <"$deb.sig"
  [[ ${lines[0]} == velmora-update-1 && ${lines[1]} == platform=linux && ${lines[2]} == "version=$version" ]] \
    || fail "the statement does not name linux $version: ${lines[*]:0:3}"
  [[ ${lines[3]} == "sha256=$(sha256sum "$deb" | cut -d' ' -f1)" ]] || fail "the statement's hash is not the package's"
  # The signed lines are those before the signature, a downgrade line included.
  head -n -1 "$deb.sig" >"$work/signed"
  [[ ${lines[-1]} == signature=* ]] || fail "the statement ends in no signature"
  printf '%s' "${lines[-1]#signature=}" | base64 -d >"$work/signature" || fail "the signature is no base64"
  { printf '\x30\x2a\x30\x05\x06\x03\x2b\x65\x70\x03\x21\x00'; printf '%s' "$key" | base64 -d; } >"$work/key.der"
  openssl pkeyutl -verify -pubin -inkey "$work/key.der" -keyform DER -rawin -in "$work/signed" \
    -sigfile "$work/signature" >/dev/null || fail "the statement's signature does not verify with the build's key"
fi

finish test_package
