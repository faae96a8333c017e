# The window tour end to end: `dorvane --tour DIR` off screen, with a throw-away home folder so
# the user's own settings and event log are never touched. It must end with status 0, print
# the path of every picture it saved, and every picture must be there.
#
#   cmake -DDORVANE=<path of dorvane> -DWORK=<scratch folder> -P RunTour.cmake

if(NOT DORVANE OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DDORVANE=... -DWORK=... -P RunTour.cmake")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home" "${WORK}/runtime")
file(CHMOD "${WORK}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{HOME} "${WORK}/home")
set(ENV{XDG_CONFIG_HOME} "${WORK}/home/.config")
set(ENV{XDG_DATA_HOME} "${WORK}/home/.local/share")
set(ENV{XDG_CACHE_HOME} "${WORK}/home/.cache")
set(ENV{XDG_RUNTIME_DIR} "${WORK}/runtime")
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{LC_ALL} C.UTF-8)

execute_process(
  COMMAND "${DORVANE}" --tour "${WORK}/pictures"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 240)
message("${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dorvane --tour ended with ${status}:\n${err}")
endif()

# Every window of the tour, each printed and saved.
set(expected main-identification main-setup progress-load device-parameters program-settings
             about calibration simulator)
foreach(name IN LISTS expected)
  file(GLOB picture "${WORK}/pictures/*-${name}.png")
  list(LENGTH picture found)
  if(NOT found EQUAL 1)
    message(FATAL_ERROR "no picture ${name} in ${WORK}/pictures")
  endif()
  file(SIZE "${picture}" bytes)
  if(bytes LESS 1000)
    message(FATAL_ERROR "${picture} holds only ${bytes} bytes")
  endif()
  string(FIND "${out}" "${picture}" printed)
  if(printed EQUAL -1)
    message(FATAL_ERROR "${picture} was saved but its path not printed")
  endif()
endforeach()

# The program kept its log in the throw-away home, where it was told its documents are.
file(GLOB_RECURSE logs "${WORK}/home/*dorvane.log")
if(NOT logs)
  message(FATAL_ERROR "no event log under ${WORK}/home: it went somewhere else")
endif()
