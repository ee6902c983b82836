#!/usr/bin/env bash
# The local scripts' secrets and messages: the local cluster's folder (keys,
# passwords) is never committed; the first administrator's hash reaches the
# database on standard input, not on a command line that ps shows; scripts/run
# passes no update key of the caller's on; a font that npm cannot fetch is
# named with npm's reason; scripts/package refuses a signing key that is not
# the release build's before it touches anything.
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

# scripts/package --sign with a key that is not the release build's refuses
# before it builds or removes anything: the package and its statement stay as
# they were (a copy of the scripts, with setup stood in for).
mkdir -p "$work/pkg/scripts" "$work/pkg/build-release"
cp "$source/scripts/package" "$source/scripts/lib.sh" "$work/pkg/scripts/"
printf '#!/bin/sh\ntouch "%s"\n' "$work/pkg/setup-ran" >"$work/pkg/scripts/setup"
chmod +x "$work/pkg/scripts/setup"
openssl genpkey -algorithm ed25519 -out "$work/built.pem" 2>/dev/null
openssl genpkey -algorithm ed25519 -out "$work/other.pem" 2>/dev/null
built_key=$(openssl pkey -in "$work/built.pem" -pubout -outform DER | tail -c 32 | base64)
printf 'VELMORA_UPDATE_PUBLIC_KEY:STRING=%s\n' "$built_key" >"$work/pkg/build-release/CMakeCache.txt"
deb=$work/pkg/build-release/velmora_1.0.0_amd64.deb
printf 'the package\n' >"$deb"
printf 'its statement\n' >"$deb.sig"
touch -d '2020-01-01' "$deb" "$deb.sig"
before=$(stat -c '%s %Y' "$deb" "$deb.sig")
rc=0
"$work/pkg/scripts/package" --sign "$work/other.pem" >"$work/package.out" 2>&1 || rc=$?
((rc == 1)) || fail "package --sign with another key ended with $rc, not 1"
grep -q "is not the public half of $work/other.pem" "$work/package.out" \
  || fail "package --sign does not say the keys differ: $(cat "$work/package.out")"
[[ ! -e $work/pkg/setup-ran ]] || fail "package --sign with another key built before it refused"
[[ -f $deb.sig && $(stat -c '%s %Y' "$deb" "$deb.sig") == "$before" ]] \
  || fail "package --sign with another key changed the package or removed its statement"

finish test_scripts
