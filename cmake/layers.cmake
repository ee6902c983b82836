# Which folder may include what, beyond what the include paths already keep
# apart (the rules' library does not see the screens' headers at all). Run by
# the build (the target velmora-layers) with -DSOURCE_DIR=<the sources> and
# -DWIDGETS_HEADERS=<the folder of Qt Widgets' headers>; an include across a
# layer fails it, naming the file, what it includes and the rule.
#
# Every folder of engine/ and app/, and host/ and tools/, has its row; a
# folder without one fails the check, so that a new folder is placed in a
# layer when it is made. A row applies to its folder and every folder under
# it; more than one row may apply to a file. The tests may include anything.
#
#   folder          quoted includes only of    never includes (either spelling)
#   engine/         -                          a Qt Widgets header: <QtWidgets/...>, or
#                                              one that is only there (<QLabel>)
#   engine/model/   model/                     -    the system's own types and rules
#   engine/texts/   texts/                     -    the shared texts
#   engine/dto/     -                          pages/, utils/
#   engine/platform -                          pages/
#   engine/infra/   -                          pages/ (the states of the screens)
#   engine/utils/   -                          pages/
#   engine/pages/   -                          -    the screens' states and units
#   app/utils/      -                          pages/ (a page is reached through
#   app/platform/   -                          pages/  the navigator's routes)
#   app/pages/      -                          the sign-in page and the main screen,
#                                              but for their own files: the
#                                              navigator's routes reach those
#   app/            -                          -    the application that builds them
#   host/           -                          pages/
#   tools/          -                          -    the tool and the screenshot driver
#
# The rows are check_folder(FOLDER ONLY REFUSED [BUT <file>...]): ONLY a
# pattern every quoted include must match, REFUSED one no include may match
# (both "..." and <...>), each "" for none; BUT names files (from the sources'
# root) the row lets off.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "layers.cmake: give -DSOURCE_DIR=<the sources>")
endif()

set(faults "")
set(placed "")
function(check_folder folder only refused)
  cmake_parse_arguments(PARSE_ARGV 3 arg "WIDGETS" "" "BUT")
  set(placed ${placed} ${folder} PARENT_SCOPE)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
    if(rel IN_LIST arg_BUT)
      continue()
    endif()
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">].*" "\\1" quote "${line}")
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">].*" "\\2" header "${line}")
      set(why "")
      if(only AND quote STREQUAL "\"" AND NOT header MATCHES "${only}")
        set(why "only ${only}")
      elseif(refused AND header MATCHES "${refused}")
        set(why "not ${refused}")
      elseif(arg_WIDGETS AND (header MATCHES "^QtWidgets(/|$)" OR
                              (WIDGETS_HEADERS AND EXISTS "${WIDGETS_HEADERS}/${header}")))
        set(why "no Qt Widgets header")
      endif()
      if(why)
        set(close "${quote}")
        if(quote STREQUAL "<")
          set(close ">")
        endif()
        list(APPEND faults "${rel} includes ${quote}${header}${close} (${folder}: ${why})")
      endif()
    endforeach()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

if(NOT WIDGETS_HEADERS OR NOT IS_DIRECTORY "${WIDGETS_HEADERS}")
  message(FATAL_ERROR "layers.cmake: give -DWIDGETS_HEADERS=<the folder of Qt Widgets' headers>")
endif()

check_folder(engine "" "" WIDGETS)
check_folder(engine/model "^model/" "")
check_folder(engine/texts "^texts/" "")
check_folder(engine/dto "" "^(pages|utils)/")
check_folder(engine/platform "" "^pages/")
check_folder(engine/infra "" "^pages/")
check_folder(engine/utils "" "^pages/")
check_folder(engine/pages "" "")
check_folder(app/utils "" "^pages/")
check_folder(app/platform "" "^pages/")
check_folder(app/pages "" "^pages/login_page\\.h$" BUT app/pages/login_page.cpp)
check_folder(app/pages "" "^pages/main_screen\\.h$" BUT app/pages/main_screen.cpp app/pages/login_page.cpp)
check_folder(app "" "")
check_folder(host "" "^pages/")
check_folder(tools "" "")

# Every source folder has a row.
file(GLOB_RECURSE all_sources ${SOURCE_DIR}/engine/*.cpp ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/app/*.cpp
  ${SOURCE_DIR}/app/*.h)
foreach(f ${all_sources})
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
  string(REGEX MATCH "^(engine|app)/[^/]+/" top "${rel}")
  if(top)
    string(REGEX REPLACE "/$" "" top "${top}")
    if(NOT top IN_LIST placed)
      list(APPEND faults "${rel}: its folder ${top} has no row in cmake/layers.cmake")
      list(APPEND placed ${top})
    endif()
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes across the layers (see cmake/layers.cmake):\n  ${text}")
endif()
