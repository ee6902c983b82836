#!/usr/bin/env bash
# The rules' library names no Qt Widgets: no Qt6Widgets among the libraries it
# needs, and no symbol it leaves undefined is one that Qt Widgets defines (the
# checked build links without --no-undefined, so a needed entry alone would
# not show a widget call there).
#   tests/host/test_engine_without_widgets.sh LIBVELMORA_ENGINE LIBQT6WIDGETS
set -euo pipefail
engine=$1
widgets=$2
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
if readelf -d "$engine" | grep -i 'NEEDED.*Qt6Widgets'; then
  fail "$engine needs Qt6Widgets"
fi
symbols() { nm -D "$@" | awk '{print $NF}' | sed 's/@.*//' | sort -u; }
shared=$(comm -12 <(symbols --undefined-only "$engine") <(symbols --defined-only "$widgets"))
if [[ -n $shared ]]; then
  fail "$engine calls into Qt Widgets:"$'\n'"$(c++filt <<<"$shared" | sed 's/^/  /')"
fi
finish test_engine_without_widgets
