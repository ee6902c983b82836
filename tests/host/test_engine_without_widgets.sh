#!/usr/bin/env bash
# The rules' library names no Qt Widgets: no Qt6Widgets among the libraries it
# needs, and no symbol it leaves undefined is one that Qt Widgets defines (the
# checked build links without --no-undefined, so a needed entry alone would
# not show a widget call there).
#   tests/host/test_engine_without_widgets.sh LIBVELMORA_ENGINE LIBQT6WIDGETS
set -euo pipefail
engine=$1
widgets=$2
failures=0
if readelf -d "$engine" | grep -i 'NEEDED.*Qt6Widgets'; then
  echo "FAIL: $engine needs Qt6Widgets" >&2
  failures=$((failures + 1))
fi
symbols() { nm -D "$@" | awk '{print $NF}' | sed 's/@.*//' | sort -u; }
shared=$(comm -12 <(symbols --undefined-only "$engine") <(symbols --defined-only "$widgets"))
if [[ -n $shared ]]; then
  echo "FAIL: $engine calls into Qt Widgets:" >&2
  c++filt <<<"$shared" | sed 's/^/  /' >&2
  failures=$((failures + 1))
fi
((failures == 0)) && echo "the engine library names no Qt Widgets"
exit $((failures > 0))
