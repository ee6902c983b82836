#!/usr/bin/env bash
# The installation of a desk, made into a temporary DESTDIR as the package is
# made: every file in its place and no other, the programs finding their
# library there (not in the build folder), the desktop entry valid and naming
# the installed program and icon, the install step's polkit action, and the
# package's version and dependencies.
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

for program in velmora velmora-tool; do
  path=$dest/usr/bin/$program
  [[ -x $path ]] || fail "$program is not executable"
  runpath=$(readelf -d "$path" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [[ $runpath == "\$ORIGIN/../lib/velmora" ]] || fail "$program has the run path '$runpath'"
  found=$(ldd "$path" | sed -n 's/.*libvelmora-app.so => \([^ ]*\).*/\1/p')
  [[ -n $found && $(realpath "$found") == "$(realpath "$dest/usr/lib/velmora/libvelmora-app.so")" ]] \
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

# The install step's polkit action names the installed tool, and asks for an
# administrator's password whoever runs it.
policy=$dest/usr/share/polkit-1/actions/org.velmora.install-update.policy
grep -q '<action id="org.velmora.install-update">' "$policy" || fail "the polkit action has another id"
grep -q '<annotate key="org.freedesktop.policykit.exec.path">/usr/bin/velmora-tool</annotate>' "$policy" \
  || fail "the polkit action does not name /usr/bin/velmora-tool"
for when in allow_any allow_inactive allow_active; do
  grep -q "<$when>auth_admin</$when>" "$policy" || fail "the polkit action's $when is not auth_admin"
done

# The package that scripts/package makes from the same rules.
config=$build/CPackConfig.cmake
grep -q "^set(CPACK_PACKAGE_VERSION \"$version\")" "$config" || fail "the package's version is not $version"
grep -q '^set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS "ON")' "$config" || fail "the library dependencies are not computed"
depends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")/\1/p' "$config")
for package in xdg-utils pkexec fonts-noto-core fonts-noto-cjk; do
  [[ ", $depends," == *", $package,"* ]] || fail "the package does not depend on $package ($depends)"
done

finish test_install
