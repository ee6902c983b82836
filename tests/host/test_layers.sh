#!/usr/bin/env bash
# The layers' check (cmake/layers.cmake) on a small tree of its own: each kind
# of include across a layer is named, in either spelling, and so is a folder
# without a row; the files a row lets off and what a layer may include pass.
#   tests/host/test_layers.sh SOURCE_DIR WIDGETS_HEADERS
set -euo pipefail
source=$1
widgets=$2
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
tree=$work
put() { # file lines...
  mkdir -p "$(dirname "$tree/$1")"
  local f=$1
  shift
  printf '%s\n' "$@" >"$tree/$f"
}
put engine/infra/a.h '#include <QLabel>' '#include <QtWidgets/QWidget>' ' #  include "engine/pages/x_state.h"' \
  '#include <QString>' '#include "engine/logs/log.h"' '#include <app/pages/home_page.h>'
put engine/utils/b.cpp '#include <QtWidgets>' '#include "log.h"'
put engine/model/c.h '#include "engine/logs/log.h"' '#include "engine/model/d.h"' '#include <vector>'
put engine/pages/d.cpp '#include "engine/pages/x_state.h"' '#include "engine/utils/b.h"'
put engine/fresh/e.cpp '#include <QString>'
put app/utils/f.cpp '#include "app/pages/home_page.h"' '#include <QLabel>' '#include "engine/utils/b.h"'
put app/pages/g.cpp '#include "app/pages/login_page.h"' '#include "app/pages/main_screen.h"' \
  '#include "app/pages/home_page.h"' '#include "tests/support/told.h"'
put app/pages/login_page.cpp '#include "app/pages/login_page.h"' '#include "app/pages/main_screen.h"'
put host/h.cpp '#include "app/pages/main_screen.h"' '#include "host/main_window.h"'
put tools/i.cpp '#include "app/pages/main_screen.h"' '#include "tools/tool_commands.h"'

status=0
out=$(cmake -DSOURCE_DIR="$tree" -DWIDGETS_HEADERS="$widgets" -P "$source/cmake/layers.cmake" 2>&1) || status=$?
((status != 0)) || fail "the check passed a tree with includes across the layers"
expected=(
  'engine/infra/a.h includes <QLabel> (engine: no Qt Widgets header)'
  'engine/infra/a.h includes <QtWidgets/QWidget> (engine: no Qt Widgets header)'
  'engine/utils/b.cpp includes <QtWidgets> (engine: no Qt Widgets header)'
  'engine/infra/a.h includes <app/pages/home_page.h> (engine: only ^engine/)'
  'engine/utils/b.cpp includes "log.h" (engine: only ^engine/)'
  'engine/infra/a.h includes "engine/pages/x_state.h" (engine/infra: not ^engine/(pages|dto|utils)/)'
  'engine/model/c.h includes "engine/logs/log.h" (engine/model: only ^engine/model/)'
  'app/utils/f.cpp includes "app/pages/home_page.h" (app/utils: not ^app/pages/)'
  'app/pages/g.cpp includes "app/pages/login_page.h"'
  'app/pages/g.cpp includes "app/pages/main_screen.h"'
  'app/pages/g.cpp includes "tests/support/told.h" (app: only ^(engine|app)/)'
  'host/h.cpp includes "app/pages/main_screen.h" (host: not ^app/pages/)'
  'engine/fresh/e.cpp: its folder engine/fresh has no row'
)
for line in "${expected[@]}"; do
  grep -qF "$line" <<<"$out" || fail "not named: $line"
done
named=$(grep -cE '^ +[a-z]+/[^ ]+( includes |: its folder)' <<<"$out" || true)
((named == ${#expected[@]})) || fail "named $named faults, not ${#expected[@]}:"$'\n'"$out"

# The sources themselves pass.
cmake -DSOURCE_DIR="$source" -DWIDGETS_HEADERS="$widgets" -P "$source/cmake/layers.cmake" ||
  fail "the sources break the layers"
finish test_layers
