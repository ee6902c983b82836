#!/usr/bin/env bash
# scripts/localdb upgrades its database with the build's velmora-tool, in the
# upgrade account and its rights, and not with a loop of its own: a fresh
# server gets db/schema.sql through the tool; an older database (the first
# schema, with a patient) put in its place is upgraded by the tool at the
# next start, its patient found in the list's index tables; the program's
# account may read the schema's version but not change it, also when it had
# every row right on the whole database before a start, and on a server that
# keeps table names in lower case.
#
#   test_schema_upgrade_localdb.sh BUILD_DIR SOURCE_DIR
# shellcheck disable=SC2016 # backticks in single quotes are the server's own quoting
set -euo pipefail

build=$1
src=$2
tool=$build/tools/velmora-tool
dir=$(mktemp -d /tmp/vlocaldb.XXXXXX)
lower=$dir.lower
calls=$dir.calls
wrapper=$dir.tool
cleanup() {
    "$src/scripts/localdb" destroy "$dir" >/dev/null 2>&1 || true
    VELMORA_LOCALDB_LOWER_CASE_TABLE_NAMES=1 "$src/scripts/localdb" destroy "$lower" >/dev/null 2>&1 || true
    rm -rf -- "$dir" "$lower" "$calls" "$wrapper" "$dir.out"
}
trap cleanup EXIT

fail() {
    printf 'FAIL: %s\n' "$*" >&2
    exit 1
}

# The tool, with a note of every call.
cat >"$wrapper" <<END
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$calls"
exec "$tool" "\$@"
END
chmod 0700 "$wrapper"

sql() {
    mariadb --defaults-file="$dir/my.cnf" --batch --skip-column-names "$@"
}

built=$("$tool" schema-version)

VELMORA_TOOL=$wrapper "$src/scripts/localdb" start "$dir" >"$dir.out" 2>&1 || { cat "$dir.out" >&2; fail "first start"; }
grep -qx 'upgrade-database --user velmora_upgrader' "$calls" || fail "the first start did not run the tool: $(cat "$calls" 2>/dev/null)"
[[ $(sql velmoradb -e 'SELECT version FROM schemaVersion') == "$built" ]] || fail "a fresh database is not at version $built"
definers=$(sql -e "SELECT DISTINCT DEFINER FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = 'velmoradb'")
[[ $definers == 'velmora_upgrader@127.0.0.1' ]] || fail "the triggers were made by $definers"

# The program's account reads the version but cannot change it.
grants=$(sql -e "SHOW GRANTS FOR 'velmora_app'@'127.0.0.1'")
grep -qF 'GRANT SELECT ON `velmoradb`.`schemaVersion`' <<<"$grants" || fail "no read-only grant on schemaVersion: $grants"
grep -qF 'GRANT SELECT, INSERT, UPDATE, DELETE ON `velmoradb`.`patientinfo`' <<<"$grants" || fail "no grant on patientinfo: $grants"
if grep -qF 'ON `velmoradb`.*' <<<"$grants"; then
    fail "a grant on the whole database: $grants"
fi

# An older database in its place, upgraded at the next start.
sql -e 'DROP DATABASE velmoradb; CREATE DATABASE velmoradb CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci'
sql velmoradb <"$src/tests/infra/schemas/first.sql"
sql velmoradb -e "INSERT INTO patientinfo (name, branch, ortho) VALUES ('Juan Dela Cruz', 'Main', 'O')"
# The program's account as an older README left it: every row right on the whole database.
sql -e "GRANT SELECT, INSERT, UPDATE, DELETE ON velmoradb.* TO 'velmora_app'@'127.0.0.1'"
: >"$calls"
VELMORA_TOOL=$wrapper "$src/scripts/localdb" restart "$dir" >"$dir.out" 2>&1 || { cat "$dir.out" >&2; fail "restart"; }
grants=$(sql -e "SHOW GRANTS FOR 'velmora_app'@'127.0.0.1'")
if grep -qF 'ON `velmoradb`.*' <<<"$grants"; then
    fail "the grant on the whole database of before is left after a start: $grants"
fi
grep -qx 'upgrade-database --user velmora_upgrader' "$calls" || fail "the restart did not run the tool"
grep -q 'made before versions were kept' "$dir.out" || fail "the tool's report is not shown: $(cat "$dir.out")"
[[ $(sql velmoradb -e 'SELECT version FROM schemaVersion') == "$built" ]] || fail "the older database is not at version $built"
[[ $(sql velmoradb -e "SELECT COUNT(*) FROM patientBranches WHERE branch = 'Main'") == 1 ]] || fail "the patient is not in the list's index"

# Without the tool, the start says where it looked.
"$src/scripts/localdb" stop "$dir" >/dev/null
if VELMORA_TOOL=$dir/none "$src/scripts/localdb" start "$dir" >"$dir.out" 2>&1; then
    fail "a start without the tool went through"
fi
grep -q "$dir/none not found" "$dir.out" || fail "no word of the missing tool: $(cat "$dir.out")"

# A server that keeps table names in lower case lists schemaversion: the
# program's account still only reads it.
VELMORA_TOOL=$tool VELMORA_LOCALDB_LOWER_CASE_TABLE_NAMES=1 "$src/scripts/localdb" start "$lower" >"$dir.out" 2>&1 \
    || { cat "$dir.out" >&2; fail "start with lower_case_table_names=1"; }
[[ $(mariadb --defaults-file="$lower/my.cnf" -N -e 'SELECT @@lower_case_table_names') == 1 ]] \
    || fail "the server does not keep table names in lower case"
grants=$(mariadb --defaults-file="$lower/my.cnf" -N -e "SHOW GRANTS FOR 'velmora_app'@'127.0.0.1'")
for table in schemaversion app_versions; do
    grep -qxF "GRANT SELECT ON \`velmoradb\`.\`$table\` TO \`velmora_app\`@\`127.0.0.1\`" <<<"$grants" \
        || fail "velmora_app may do more than read $table with lower_case_table_names=1: $grants"
done
grep -qF 'GRANT SELECT, INSERT, UPDATE, DELETE ON `velmoradb`.`patientinfo`' <<<"$grants" \
    || fail "no grant on patientinfo with lower_case_table_names=1: $grants"
# Started again, its upgrade finds the version it left, not a schema made
# before versions were kept.
"$src/scripts/localdb" stop "$lower" >/dev/null
VELMORA_TOOL=$tool "$src/scripts/localdb" start "$lower" >"$dir.out" 2>&1 \
    || { cat "$dir.out" >&2; fail "second start with lower_case_table_names=1"; }
grep -q "nothing to do" "$dir.out" \
    || fail "the second upgrade with lower_case_table_names=1 did not find its version: $(cat "$dir.out")"
rm -f -- "$dir.out"
echo "PASS"
