# The window tour end to end: `dorvane --tour DIR` off screen, with a throw-away home folder so
# the user's own settings and event log are never touched. It must end with status 0, print
# the path of every picture it saved, and every picture must be there.
#
#   cmake -DDORVANE=<path of dorvane> -DWORK=<scratch folder> [-DFAULTS=...] [-DLANG=en]
#         -P RunTour.cmake
#
# LANG is the windows' language (--lang): ru when not given; the locale is C.UTF-8 either way.
#
# FAULTS sets the home folder up against the program first; the tour must still go through:
#   log-pipe    a named pipe nobody reads where the event log should be (it stays a pipe);
#   lock-kept   the log's lock kept by another process all along, and a settings file with a
#               sigma multiplier, a weight and a polling address that make no sense (each is
#               said once in the log, as is the missing lock);
#   second-run  a whole tour first in the same home folder: its backup is there under the
#               name the second tour is offered (kept as it was: the second saves beside it).

if(NOT LANG)
  set(LANG ru)
endif()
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
# A desktop's screen: on the platform's own 800 x 800 one the larger windows shrink to fit.
file(WRITE "${WORK}/screen.json"
     "{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"desktop\", \"x\": 0, \"y\": 0, "
     "\"width\": 1920, \"height\": 1080, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1.0}]}")
set(ENV{QT_QPA_PLATFORM} "offscreen:configfile=${WORK}/screen.json")
set(ENV{LC_ALL} C.UTF-8)

set(log "${WORK}/home/Documents/Dorvane/dorvane.log")
set(keeper)
if(FAULTS STREQUAL "log-pipe")
  file(MAKE_DIRECTORY "${WORK}/home/Documents/Dorvane")
  execute_process(COMMAND mkfifo "${log}" RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "mkfifo ${log} failed")
  endif()
elseif(FAULTS STREQUAL "lock-kept")
  file(MAKE_DIRECTORY "${WORK}/home/Documents/Dorvane")
  file(WRITE "${WORK}/home/.config/Halmic/DorvaneWin.ini"
       "[General]\nsigma_mult=nan\ngrad_level_1=1e999\nShortAddress=-5\n")
  # flock keeps the lock while the program it starts runs; the program opens the lock file
  # itself, so it meets the lock as another process's.
  set(keeper flock "${log}.lock")
  file(MAKE_DIRECTORY "${WORK}/home/Documents/Dorvane/changes.jsonl")
elseif(FAULTS STREQUAL "second-run")
  execute_process(
    COMMAND "${DORVANE}" --tour "${WORK}/first" --lang ${LANG}
    RESULT_VARIABLE first_status
    OUTPUT_QUIET ERROR_VARIABLE first_err
    TIMEOUT 240)
  if(NOT first_status EQUAL 0)
    message(FATAL_ERROR "the first tour ended with ${first_status}: ${first_err}")
  endif()
  file(GLOB first_backups "${WORK}/home/Documents/Dorvane/backups/*.json")
  list(GET first_backups 0 first_backup)
  file(SHA256 "${first_backup}" first_backup_hash)
elseif(FAULTS)
  message(FATAL_ERROR "unknown FAULTS ${FAULTS}")
endif()

execute_process(
  COMMAND ${keeper} "${DORVANE}" --tour "${WORK}/pictures" --lang ${LANG}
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
             about scan file-save-backup file-open-backup record-compare weights
             calibration-check calibration file-save-csv certificate-details
             file-save-certificate simulator)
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

# The tour's backup is where the save dialog suggested it (the comparison read it back).
file(GLOB backups "${WORK}/home/Documents/Dorvane/backups/*.json")
if(NOT backups)
  message(FATAL_ERROR "the tour's backup is not in ${WORK}/home/Documents/Dorvane/backups")
endif()
if(FAULTS STREQUAL "second-run")
  list(LENGTH backups count)
  file(SHA256 "${first_backup}" hash_after)
  if(NOT count EQUAL 2 OR NOT hash_after STREQUAL first_backup_hash)
    message(FATAL_ERROR "the second tour did not save beside the first backup: ${backups}")
  endif()
endif()

# At exit the program saved the port and polling address it used, under the names it reads:
# the saved port stays (the simulated gauge's device was for this run only), and an address
# that made no sense was replaced by the one used.
set(settings_file "${WORK}/home/.config/Halmic/DorvaneWin.ini")
if(NOT EXISTS "${settings_file}")
  message(FATAL_ERROR "no settings saved at exit (${settings_file})")
endif()
file(READ "${settings_file}" saved)
if(NOT saved MATCHES "(^|\n)ComPort=0\n" OR NOT saved MATCHES "(^|\n)ShortAddress=0\n")
  message(FATAL_ERROR "the port and address were not saved at exit:\n${saved}")
endif()

if(FAULTS STREQUAL "log-pipe")
  execute_process(COMMAND test -p "${log}" RESULT_VARIABLE pipe)
  if(NOT pipe EQUAL 0)
    message(FATAL_ERROR "the named pipe in the log's place was replaced")
  endif()
  return()
endif()

# The program kept its log in the throw-away home, where it was told its documents are.
file(GLOB_RECURSE logs "${WORK}/home/*dorvane.log")
if(NOT logs)
  message(FATAL_ERROR "no event log under ${WORK}/home: it went somewhere else")
endif()

# The simulated gauge stays until the program ends: no port was lost.
list(GET logs 0 tour_log)
file(READ "${tour_log}" tour_text)
if(tour_text MATCHES "Связь с портом потеряна")
  message(FATAL_ERROR "the log says the port was lost (${tour_log})")
endif()

# The tour's calibration save is in the record of changes beside the log, confirmed. With a
# folder in its place (lock-kept) that is said once in the log, below.
set(changes "${WORK}/home/Documents/Dorvane/changes.jsonl")
if(NOT FAULTS STREQUAL "lock-kept")
  if(NOT EXISTS "${changes}")
    message(FATAL_ERROR "no record of changes ${changes}")
  endif()
  file(READ "${changes}" recorded)
  if(NOT recorded MATCHES "\"program\":\"dorvane\",\"deviceId\":\"e0 e1 01 92 05\",[^\n]*\"write\":\"save-calibration\",\"outcome\":\"confirmed\"")
    message(FATAL_ERROR "the tour's calibration save is not in ${changes}:\n${recorded}")
  endif()
endif()

if(FAULTS STREQUAL "lock-kept")
  file(READ "${log}" text)
  foreach(said "Блокировка журнала [^\r]* не получена .её держит другой процесс."
               "значение sigma_mult=nan не подходит" "значение grad_level_1=1e999 не подходит"
               "значение ShortAddress=-5 не подходит"
               "Файл изменений не записывается: по этому пути каталог")
    string(REGEX MATCHALL "${said}" found "${text}")
    list(LENGTH found count)
    if(NOT count EQUAL 1)
      message(FATAL_ERROR "\"${said}\" is in the log ${count} times, not once")
    endif()
  endforeach()
endif()
