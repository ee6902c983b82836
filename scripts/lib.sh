# shellcheck shell=bash
# Shared pieces of scripts/run, scripts/screenshots, scripts/package and CI:
# the release build and its update key, the local database, the first
# administrator, this build's version and the settings. Source it from a
# script that runs with `set -euo pipefail`.

VELMORA_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The optimised build without sanitizers, in a folder of its own: build/ is
# the checked build of scripts/test.
VELMORA_BUILD="$VELMORA_REPO/build-release"
VELMORA_LOCAL="${VELMORA_LOCALDB_DIR:-$VELMORA_REPO/.localdb}"
VELMORA_TOOL="$VELMORA_BUILD/tools/velmora-tool"
VELMORA_SETTINGS_FILE="$VELMORA_LOCAL/settings.conf"
VELMORA_PREFS_FILE="$VELMORA_LOCAL/preferences.json"

vl_die() {
  printf '%s: %s\n' "${0##*/}" "$*" >&2
  exit 1
}

# The update key (base64 of the Ed25519 public key) the release build was
# configured with; empty when it has none.
vl_built_update_key() {
  sed -n 's/^VELMORA_UPDATE_PUBLIC_KEY:STRING=//p' "$VELMORA_BUILD/CMakeCache.txt"
}

# The public half of an Ed25519 private key file, as the build takes it.
vl_public_update_key() { # KEY.pem
  openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64
}

# Packages, fonts and the release build folder, then the build of the program
# and the tool (the tests are left to scripts/test).
vl_setup_and_build() {
  "$VELMORA_REPO/scripts/setup" --release "$VELMORA_BUILD"
  cmake --build "$VELMORA_BUILD" --target velmora velmora-tool
  [[ -x $VELMORA_TOOL ]] || vl_die "the build made no $VELMORA_TOOL"
}

# Starts the local database and reads its env file into VL_DB. Nothing is
# exported: the program reads the settings file, not these variables.
declare -gA VL_DB=()
vl_start_db() {
  "$VELMORA_REPO/scripts/localdb" start "$VELMORA_LOCAL"
  local env="$VELMORA_LOCAL/env" key value k
  [[ -f $env ]] || vl_die "no env file at $env"
  while IFS='=' read -r key value; do
    [[ $key =~ ^VELMORA_DB_[A-Z_]+$ ]] && VL_DB[$key]=$value
  done <"$env"
  for k in HOST PORT USER PASSWORD NAME CA DEFAULTS; do
    [[ -n ${VL_DB[VELMORA_DB_$k]:-} ]] || vl_die "$env lacks VELMORA_DB_$k"
  done
}

# Administrative SQL on the program's database (root over the server's socket).
vl_sql() {
  mariadb --defaults-file="${VL_DB[VELMORA_DB_DEFAULTS]}" --batch --skip-column-names \
    "${VL_DB[VELMORA_DB_NAME]}" "$@"
}

# On first use: the account "Admin" with a generated password, printed once.
vl_ensure_admin() {
  local count password hash
  count="$(vl_sql -e "SELECT COUNT(*) FROM users WHERE username = 'Admin'")"
  [[ $count == 0 ]] || return 0
  password="$(openssl rand -base64 24 | tr -dc 'A-Za-z0-9' | head -c 16)"
  ((${#password} >= 12)) || vl_die "could not generate a password"
  hash="$(printf '%s' "$password" | "$VELMORA_TOOL" hash-password)"
  # A hash is "$argon2id$..." in base64 characters and separators: nothing to quote.
  [[ $hash =~ ^\$argon2id\$[A-Za-z0-9+/=,\$]+$ ]] || vl_die "unexpected password hash"
  # On standard input, not on the command line, where ps would show it.
  vl_sql <<<"INSERT INTO users (username, name, role, password) VALUES ('Admin', 'Administrator', 'Admin', '$hash')"
  printf '\n  First sign-in: user name "Admin", password "%s"\n' "$password"
  printf '  (shown only this once; only its hash is stored)\n\n'
}

# This build's version for this platform, when the newest row differs.
vl_record_version() {
  local version platform newest
  version="$("$VELMORA_TOOL" version)"
  platform="$("$VELMORA_TOOL" platform)"
  [[ $version =~ ^[A-Za-z0-9.+_-]+$ ]] || vl_die "unexpected version text: $version"
  [[ $platform =~ ^[a-z0-9]+$ ]] || vl_die "unexpected platform name: $platform"
  newest="$(vl_sql -e "SELECT version FROM app_versions WHERE platform = '$platform' ORDER BY recordedAt DESC, id DESC LIMIT 1")"
  [[ $newest == "$version" ]] && return 0
  vl_sql -e "INSERT INTO app_versions (platform, version, download_url) VALUES ('$platform', '$version', \
'https://updates.example.invalid/velmora/$platform/velmora_${version}_amd64.deb')"
  printf 'recorded version %s for platform %s\n' "$version" "$platform"
}

# The settings file of the local run, mode 0600 from its first byte.
vl_write_settings() {
  local tmp
  tmp="$(umask 077 && mktemp "$VELMORA_SETTINGS_FILE.XXXXXX")"
  {
    printf '# Velmora settings for the local database (written by scripts/run).\n'
    printf 'db_host=%s\n' "${VL_DB[VELMORA_DB_HOST]}"
    printf 'db_port=%s\n' "${VL_DB[VELMORA_DB_PORT]}"
    printf 'db_user=%s\n' "${VL_DB[VELMORA_DB_USER]}"
    printf 'db_password=%s\n' "${VL_DB[VELMORA_DB_PASSWORD]}"
    printf 'db_name=%s\n' "${VL_DB[VELMORA_DB_NAME]}"
    printf 'db_ca=%s\n' "${VL_DB[VELMORA_DB_CA]}"
    printf 'connectivity_host=localhost\n'
  } >"$tmp"
  chmod 0600 "$tmp"
  mv -f "$tmp" "$VELMORA_SETTINGS_FILE"
}

# Everything up to the program's start.
vl_prepare() {
  vl_setup_and_build
  vl_start_db
  vl_record_version
  vl_write_settings
}

# The program's environment: this settings file and this store. Settings
# variables of the caller's shell would override the file, so they go, and so
# does an update key (the program takes none from its environment).
vl_program_env() {
  local v
  while read -r v; do
    case $v in
      VELMORA_DB_* | VELMORA_CONNECTIVITY_HOST | VELMORA_DRIVE_* | VELMORA_UPDATE_*) unset "$v" ;;
    esac
  done < <(compgen -e)
  export VELMORA_SETTINGS="$VELMORA_SETTINGS_FILE"
  export VELMORA_PREFERENCES_FILE="$VELMORA_PREFS_FILE"
}
