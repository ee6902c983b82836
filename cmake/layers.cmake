# Which folder may include what, beyond what the include paths already keep
# apart (the rules' library does not see the screens' headers at all). Run by
# the build (the target velmora-layers) with -DSOURCE_DIR=<the sources>; an
# include across a layer fails it, naming the file and what it includes.
#
#   engine/model/              the system's own types and rules: includes only
#                              model/ (no statements, preferences or states)
#   app/utils/, app/platform/  the screens' shared widgets and roles: reach no page
#                              (pages/); a page is reached through the
#                              navigator's routes

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "layers.cmake: give -DSOURCE_DIR=<the sources>")
endif()

set(faults "")
function(check_folder folder allowed refused)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(f ${files})
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      set(bad FALSE)
      if(allowed AND NOT header MATCHES "${allowed}")
        set(bad TRUE)
      endif()
      if(refused AND header MATCHES "${refused}")
        set(bad TRUE)
      endif()
      if(bad)
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
        list(APPEND faults "${rel} includes \"${header}\"")
      endif()
    endforeach()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

check_folder(engine/model "^model/" "")
check_folder(app/utils "" "^pages/")
check_folder(app/platform "" "^pages/")

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes across the layers (see cmake/layers.cmake):\n  ${text}")
endif()
