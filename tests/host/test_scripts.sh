#!/usr/bin/env bash
# The local scripts' secrets and messages: the local cluster's folder (keys,
# passwords) is never committed; the first administrator's hash reaches the
# database on standard input, not on a command line that ps shows; scripts/run
# passes no update key of the caller's on; a font that npm cannot fetch is
# named with npm's reason.
#   tests/host/test_scripts.sh SOURCE_DIR
set -euo pipefail
source=$1
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

for secret in .localcluster/ca-key.pem .localcluster/env .localcluster/app-password .localdb/env; do
  git -C "$source" check-ignore -q --no-index "$secret" || fail "$secret is not ignored by git"
done

# The first administrator, with the database and the tool stood in for.
(
  set -euo pipefail
  source "$source/scripts/lib.sh"
  VELMORA_TOOL=$work/tool
  printf '#!/bin/sh\ncat >/dev/null\necho '"'"'$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA'"'"'\n' >"$VELMORA_TOOL"
  chmod +x "$VELMORA_TOOL"
  vl_sql() {
    printf '%s\n' "$*" >>"$work/arguments"
    if [[ $* == *COUNT* ]]; then echo 0; else cat >>"$work/input"; fi
  }
  vl_ensure_admin >/dev/null
) || fail "vl_ensure_admin failed"
grep -q 'argon2id' "$work/arguments" && fail "the password hash is on a command line: $(cat "$work/arguments")"
grep -q "INSERT INTO users .*'\$argon2id\$v=19\$m=65536,t=2,p=1\$c2FsdA\$aGFzaA'" "$work/input" 2>/dev/null \
  || fail "the administrator's row did not reach the database on standard input"

# The program's environment drops the caller's update key with the settings.
leftover=$(
  export VELMORA_UPDATE_PUBLIC_KEY=AAAA VELMORA_DB_HOST=elsewhere
  source "$source/scripts/lib.sh"
  vl_program_env
  env | grep -E '^VELMORA_(UPDATE_PUBLIC_KEY|DB_HOST)=' || true
)
[[ -z $leftover ]] || fail "scripts/run passes on: $leftover"

# A font npm cannot fetch: setup says which package and why (a copy of the
# script in a tree with no fonts, and an npm that fails as the registry would).
mkdir -p "$work/repo/scripts" "$work/bin"
cp "$source/scripts/setup" "$work/repo/scripts/setup"
printf '#!/bin/sh\necho "npm error code E404" >&2\necho "npm error 404 Not Found - GET @expo-google-fonts/poppins" >&2\nexit 1\n' \
  >"$work/bin/npm"
chmod +x "$work/bin/npm"
rc=0
PATH="$work/bin:$PATH" "$work/repo/scripts/setup" "$work/build" >"$work/setup.out" 2>"$work/setup.err" || rc=$?
((rc == 1)) || fail "setup ended with $rc, not 1, when npm failed"
grep -q '@expo-google-fonts/poppins@0.4.1 could not be fetched' "$work/setup.err" \
  || fail "setup does not name the font package: $(cat "$work/setup.err")"
grep -q '404 Not Found' "$work/setup.err" || fail "setup does not give npm's reason: $(cat "$work/setup.err")"

finish test_scripts
