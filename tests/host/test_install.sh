#!/usr/bin/env bash
# The installation of a desk, made into a temporary DESTDIR as the package is
# made: every file in its place and no other, the programs finding their
# library there (not in the build folder), the desktop entry valid and naming
# the installed program and icon, the install step's polkit action (which
# covers the install step alone: no command of velmora-tool runs under
# pkexec), sign-update's refusal to write through a link, and the package's
# version and dependencies.
#   tests/host/test_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
dest=$work

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null

expected=(
  usr/bin/velmora
  usr/bin/velmora-tool
  usr/lib/velmora/libvelmora-app.so
  usr/lib/velmora/libvelmora-engine.so
  usr/lib/velmora/velmora-install-update
  usr/share/applications/velmora.desktop
  usr/share/doc/velmora/README.md
  usr/share/doc/velmora/changelog.gz
  usr/share/doc/velmora/copyright
  usr/share/icons/hicolor/scalable/apps/velmora.svg
  usr/share/lintian/overrides/velmora
  usr/share/polkit-1/actions/org.velmora.install-update.policy
  usr/share/velmora/schema.sql
  usr/share/velmora/upgrades/README.md
)
for step in "$source"/db/upgrades/[0-9][0-9][0-9]_*.sql; do
  expected+=("usr/share/velmora/upgrades/${step##*/}")
done
want=$(printf '%s\n' "${expected[@]}" | sort)
have=$(cd "$dest" && find . -type f -printf '%P\n' | sort)
[[ $have == "$want" ]] || fail "installed files differ from the expected ones:
$(diff <(echo "$want") <(echo "$have") || true)"
cmp -s "$source/db/schema.sql" "$dest/usr/share/velmora/schema.sql" || fail "schema.sql differs from db/schema.sql"

for program in bin/velmora bin/velmora-tool lib/velmora/velmora-install-update; do
  path=$dest/usr/$program
  [[ -x $path ]] || fail "$program is not executable"
  runpath=$(readelf -d "$path" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  want_runpath='$ORIGIN/../lib/velmora'
  [[ $program == lib/* ]] && want_runpath='$ORIGIN'
  [[ $runpath == "$want_runpath" ]] || fail "$program has the run path '$runpath'"
  found=$(ldd "$path" | sed -n 's/.*libvelmora-engine.so => \([^ ]*\).*/\1/p')
  [[ -n $found && $(realpath "$found") == "$(realpath "$dest/usr/lib/velmora/libvelmora-engine.so")" ]] \
    || fail "$program loads the library from '$found'"
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
reported=$(env -u LD_LIBRARY_PATH ASAN_OPTIONS=detect_leaks=0 "$dest/usr/bin/velmora-tool" version) || true
[[ $reported == "$version" ]] || fail "the installed tool reports version '$reported', the build is $version"

entry=$dest/usr/share/applications/velmora.desktop
validation=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed"
[[ -z $validation ]] || fail "desktop-file-validate: $validation"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ -x $dest/usr/bin/${exec_line%% *} ]] || fail "Exec=$exec_line is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$entry")
[[ -f $dest/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "Icon=$icon is not in the hicolor theme"
grep -q '^Name=Velmora$' "$entry" || fail "the entry's Name is not Velmora"
grep -q '<svg ' "$dest/usr/share/icons/hicolor/scalable/apps/velmora.svg" || fail "the icon is no SVG"

# The polkit actions the package installs: one, the install step's, which
# asks for an administrator's password whoever runs it and covers no more
# than the install step: its program is the install program alone (not
# velmora-tool, whose commands would run as root with the same password), a
# program of its own that takes a file and nothing else.
actions=$(find "$dest/usr/share/polkit-1" -type f -name '*.policy' -printf '%P\n')
[[ $actions == actions/org.velmora.install-update.policy ]] || fail "the polkit actions installed are: $actions"
policy=$dest/usr/share/polkit-1/actions/org.velmora.install-update.policy
[[ $(grep -c '<action id=' "$policy") == 1 ]] || fail "the policy file holds more than one action"
grep -q '<action id="org.velmora.install-update">' "$policy" || fail "the polkit action has another id"
mapfile -t exec_paths < <(sed -n 's|.*<annotate key="org.freedesktop.policykit.exec.path">\(.*\)</annotate>.*|\1|p' "$policy")
[[ ${#exec_paths[@]} == 1 && ${exec_paths[0]} == /usr/lib/velmora/velmora-install-update ]] \
  || fail "the polkit action lets pkexec run '${exec_paths[*]}', not the install program alone"
[[ $(grep -c 'org.freedesktop.policykit' "$policy") == 1 ]] || fail "the polkit action has annotations beside exec.path"
installer=$dest${exec_paths[0]:-/none}
[[ -f $installer && ! -L $installer ]] || fail "the action's program is not installed as a file of its own"
cmp -s "$installer" "$dest/usr/bin/velmora-tool" && fail "the action's program is velmora-tool"
rc=0
env -u LD_LIBRARY_PATH ASAN_OPTIONS=detect_leaks=0 "$installer" sign-update key.pem 1.0 file >"$work/usage.out" 2>&1 || rc=$?
((rc == 2)) && grep -q "^usage: /usr/lib/velmora/velmora-install-update FILE" "$work/usage.out" \
  || fail "the install program takes more than a file (exit $rc): $(cat "$work/usage.out")"
for when in allow_any allow_inactive allow_active; do
  grep -q "<$when>auth_admin</$when>" "$policy" || fail "the polkit action's $when is not auth_admin"
done

# Every command of velmora-tool refuses to run under pkexec (PKEXEC_UID set,
# as pkexec sets it, here as root): it says why, and does nothing. The
# commands are those velmora_tool.cpp knows, so that a new one is tried too.
tool=$dest/usr/bin/velmora-tool
openssl genpkey -algorithm ed25519 -out "$work/key.pem" 2>/dev/null
printf 'a package\n' >"$work/pkg.deb"
printf 'untouched\n' >"$work/target"
ln -s "$work/target" "$work/pkg.deb.sig"
mapfile -t commands < <(grep -o 'command == "[a-z-]*"' "$source/tools/velmora_tool.cpp" | cut -d'"' -f2 | sort -u)
((${#commands[@]} >= 8)) || fail "velmora_tool.cpp names only ${#commands[@]} commands: ${commands[*]}"
for command in "${commands[@]}" ""; do
  case $command in
    sign-update) args=("$work/key.pem" 1.0.0 "$work/pkg.deb") ;;
    screenshots) args=("$work/shots") ;;
    tx-plan-picture) args=("$work/plan.jpg") ;;
    install-update) args=("$work/pkg.deb") ;;
    *) args=() ;;
  esac
  rc=0
  PKEXEC_UID=1000 env -u LD_LIBRARY_PATH ASAN_OPTIONS=detect_leaks=0 "$tool" ${command:+"$command"} "${args[@]}" \
    </dev/null >"$work/pkexec.out" 2>"$work/pkexec.err" || rc=$?
  ((rc == 1)) && grep -q "^velmora-tool does not run through pkexec: " "$work/pkexec.err" && [[ ! -s $work/pkexec.out ]] \
    || fail "velmora-tool '$command' under pkexec ended with $rc: $(cat "$work/pkexec.out" "$work/pkexec.err")"
done
[[ -e $work/shots || -e $work/plan.jpg || $(cat "$work/target") != untouched ]] && fail "a command ran under pkexec"

# sign-update never writes through a link: a FILE.sig that is one is refused,
# its target as it was; in place of a file it writes a file.
rc=0
env -u LD_LIBRARY_PATH ASAN_OPTIONS=detect_leaks=0 "$tool" sign-update "$work/key.pem" 1.0.0 "$work/pkg.deb" \
  >"$work/sign.out" 2>&1 || rc=$?
((rc == 1)) && grep -q "pkg.deb.sig is a link; the statement is not written through it" "$work/sign.out" \
  || fail "sign-update over a link ended with $rc: $(cat "$work/sign.out")"
[[ -L $work/pkg.deb.sig && $(cat "$work/target") == untouched ]] || fail "sign-update wrote through the link"
rm "$work/pkg.deb.sig"
env -u LD_LIBRARY_PATH ASAN_OPTIONS=detect_leaks=0 "$tool" sign-update "$work/key.pem" 1.0.0 "$work/pkg.deb" \
  >/dev/null 2>"$work/sign.err" || fail "sign-update failed: $(cat "$work/sign.err")"
[[ -f $work/pkg.deb.sig && ! -L $work/pkg.deb.sig ]] && grep -q '^version=1.0.0$' "$work/pkg.deb.sig" \
  || fail "sign-update wrote no statement"
[[ -z $(find "$work" -name '.velmora-sig-*') ]] || fail "sign-update left its temporary file"

# The package that scripts/package makes from the same rules.
config=$build/CPackConfig.cmake
grep -q "^set(CPACK_PACKAGE_VERSION \"$version\")" "$config" || fail "the package's version is not $version"
grep -q '^set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS "ON")' "$config" || fail "the library dependencies are not computed"
depends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")/\1/p' "$config")
for package in xdg-utils pkexec ca-certificates fonts-noto-core fonts-noto-cjk; do
  [[ ", $depends," == *", $package,"* ]] || fail "the package does not depend on $package ($depends)"
done

finish test_install
