# Which folder may include what. Every target includes the project's headers
# from the sources' root, so an include names its library ("engine/logs/log.h",
# "app/pages/home_page.h") and the rules below read it off the include line.
# Run by the build (the target velmora-layers) with -DSOURCE_DIR=<the sources>
# and -DWIDGETS_HEADERS=<the folder of Qt Widgets' headers>; an include across a
# layer fails it, naming the file, what it includes and the rule.
#
# Every folder of engine/ and app/, and host/ and tools/, has its row; a
# folder without one fails the check, so that a new folder is placed in a
# layer when it is made. A row applies to its folder and every folder under
# it; more than one row may apply to a file. The tests may include anything.
#
#   folder          includes of the project  never includes (either spelling)
#                   only from
#   engine/         engine/                  a Qt Widgets header: <QtWidgets/...>, or
#                                            one that is only there (<QLabel>)
#   engine/model/   engine/model/            -    the system's own types and rules
#   engine/texts/   engine/texts/            -    the shared texts
#   engine/logs/    engine/logs/             -    the logging categories, below all
#   engine/dto/     -                        engine/pages/, engine/utils/
#   engine/platform -                        engine/pages/, engine/infra/, engine/dto/,
#                                            engine/utils/ (the roles are below them)
#   engine/infra/   -                        engine/pages/ (the states of the screens),
#                                            engine/dto/, engine/utils/
#   engine/utils/   -                        engine/pages/
#   engine/pages/   -                        -    the screens' states and units
#   app/            engine/, app/            -    the screens over the rules
#   app/utils/      -                        app/pages/ (a page is reached through
#   app/platform/   -                        app/pages/  the navigator's routes)
#   app/pages/      -                        the sign-in page and the main screen,
#                                            but for their own files: the
#                                            navigator's routes reach those
#   host/           engine/, app/, host/     app/pages/
#   tools/          engine/, app/, tools/    -    the tool and the screenshot driver
#
# The rows are check_folder(FOLDER ONLY REFUSED [WIDGETS] [BUT <file>...]):
# ONLY a pattern every include of the project's headers must match, REFUSED one
# no include may match, each "" for none; WIDGETS refuses Qt Widgets' headers;
# BUT names files (from the sources' root) the row lets off. An include of the
# project's headers is any quoted one, and one in <...> that starts with a
# folder of the root (<app/...>), since the root is on the include path.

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
      string(REGEX MATCH "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]" spelled "${line}")
      set(quote "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      set(why "")
      set(own FALSE)
      if(quote STREQUAL "\"" OR header MATCHES "^(engine|app|host|tools|tests|bench)/")
        set(own TRUE)
      endif()
      if(only AND own AND NOT header MATCHES "${only}")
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

check_folder(engine "^engine/" "" WIDGETS)
check_folder(engine/model "^engine/model/" "")
check_folder(engine/texts "^engine/texts/" "")
check_folder(engine/logs "^engine/logs/" "")
check_folder(engine/dto "" "^engine/(pages|utils)/")
check_folder(engine/platform "" "^engine/(pages|infra|dto|utils)/")
check_folder(engine/infra "" "^engine/(pages|dto|utils)/")
check_folder(engine/utils "" "^engine/pages/")
check_folder(engine/pages "" "")
check_folder(app "^(engine|app)/" "")
check_folder(app/utils "" "^app/pages/")
check_folder(app/platform "" "^app/pages/")
check_folder(app/pages "" "^app/pages/login_page\\.h$" BUT app/pages/login_page.cpp)
check_folder(app/pages "" "^app/pages/main_screen\\.h$" BUT app/pages/main_screen.cpp app/pages/login_page.cpp)
check_folder(host "^(engine|app|host)/" "^app/pages/")
check_folder(tools "^(engine|app|tools)/" "")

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
