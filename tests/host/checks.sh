# shellcheck shell=bash
# What the host tests share, sourced after `set -euo pipefail`: a scratch
# folder ($work) removed at exit, `fail` to say a fault and count it, and
# `finish NAME` to end the test by the count.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  failures=$((failures + 1))
}
finish() {
  ((failures == 0)) || exit 1
  echo "$1: passed"
}
