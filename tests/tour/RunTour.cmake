# The window tour end to end: `dorvane --tour DIR` off screen, with a throw-away home folder. It
# must end with status 0, print the path of every picture it saved, and every picture must be
# there. The tour keeps its settings, log, record of changes and backup in its own profile,
# DIR/profile, and leaves nothing in the home folder.
#
#   cmake -DDORVANE=<path of dorvane> -DWORK=<scratch folder> [-DFAULTS=...] [-DLANG=en]
#         -P RunTour.cmake
#
# LANG is the windows' language (--lang): ru when not given; the locale is C.UTF-8 either way.
#
# FAULTS sets the tour's profile up against the program first (a profile folder made
# beforehand is used as it stands); the tour must still go through:
#   log-pipe    a named pipe nobody reads where the event log should be (it stays a pipe);
#   lock-kept   the log's lock kept by another process all along, and a settings file with a
#               sigma multiplier, a weight and a polling address that make no sense (each is
#               said once in the log, as is the missing lock);
#   second-run  a whole tour first in the same folder: the second starts from an emptied
#               profile, so it ends as the first did (one backup, under the same name, and a
#               log of its own run only);
#   own-profile a profile made beforehand that already holds a file under the backup's
#               offered name: it is kept as it was (the tour saves beside it), and the profile
#               is not the tour's to empty later.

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

set(profile "${WORK}/pictures/profile")
set(documents "${profile}/Documents/Dorvane")
set(log "${documents}/dorvane.log")
set(keeper)
if(FAULTS STREQUAL "log-pipe")
  file(MAKE_DIRECTORY "${documents}")
  execute_process(COMMAND mkfifo "${log}" RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "mkfifo ${log} failed")
  endif()
elseif(FAULTS STREQUAL "lock-kept")
  file(MAKE_DIRECTORY "${documents}")
  file(WRITE "${profile}/config/Halmic/DorvaneWin.ini"
       "[General]\nsigma_mult=nan\ngrad_level_1=1e999\nShortAddress=-5\n")
  # flock keeps the lock while the program it starts runs; the program opens the lock file
  # itself, so it meets the lock as another process's.
  set(keeper flock "${log}.lock")
  file(MAKE_DIRECTORY "${documents}/changes.jsonl")
elseif(FAULTS STREQUAL "second-run")
  execute_process(
    COMMAND "${DORVANE}" --tour "${WORK}/pictures" --lang ${LANG}
    RESULT_VARIABLE first_status
    OUTPUT_QUIET ERROR_VARIABLE first_err
    TIMEOUT 240)
  if(NOT first_status EQUAL 0)
    message(FATAL_ERROR "the first tour ended with ${first_status}: ${first_err}")
  endif()
  file(GLOB first_backups "${documents}/backups/*.json")
  list(GET first_backups 0 first_backup)
elseif(FAULTS STREQUAL "own-profile")
  string(TIMESTAMP today "%Y-%m-%d")
  set(own_file "${documents}/backups/ИМИТАЦИЯ-LT-101_019205_${today}.json")
  file(WRITE "${own_file}" "not the tour's\n")
  file(SHA256 "${own_file}" own_hash)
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

# Nothing of the tour in the home folder: the user's own settings, log and documents are
# never the tour's (caches aside).
file(GLOB_RECURSE in_home LIST_DIRECTORIES true RELATIVE "${WORK}/home" "${WORK}/home/*")
list(FILTER in_home EXCLUDE REGEX "^\\.cache(/|$)")
if(in_home)
  message(FATAL_ERROR "the tour wrote into the home folder: ${in_home}")
endif()

# The tour's backup is where the save dialog suggested it (the comparison read it back), its
# name and its content marked as practice.
file(GLOB backups "${documents}/backups/*.json")
if(NOT backups)
  message(FATAL_ERROR "the tour's backup is not in ${documents}/backups")
endif()
if(FAULTS STREQUAL "own-profile")
  list(LENGTH backups count)
  file(SHA256 "${own_file}" hash_after)
  if(NOT count EQUAL 2 OR NOT hash_after STREQUAL own_hash)
    message(FATAL_ERROR "the tour did not save beside the file already there: ${backups}")
  endif()
  if(EXISTS "${profile}/.dorvane-tour-profile")
    message(FATAL_ERROR "a profile made beforehand was taken as the tour's own")
  endif()
  list(REMOVE_ITEM backups "${own_file}")
endif()
foreach(backup IN LISTS backups)
  get_filename_component(name "${backup}" NAME)
  file(READ "${backup}" saved)
  if(NOT name MATCHES "^ИМИТАЦИЯ-" OR NOT saved MATCHES "\"simulated\": true")
    message(FATAL_ERROR "the tour's backup ${backup} is not marked as practice")
  endif()
endforeach()
if(FAULTS STREQUAL "second-run")
  list(LENGTH backups count)
  if(NOT count EQUAL 1 OR NOT backups STREQUAL first_backup)
    message(FATAL_ERROR "the second tour did not start from an emptied profile: ${backups} "
                        "(the first saved ${first_backup})")
  endif()
  file(READ "${log}" second_log)
  string(REGEX MATCHALL "Программа запущена" starts "${second_log}")
  list(LENGTH starts count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "the second tour's log holds ${count} runs, not its own only")
  endif()
endif()

# At exit the program saved the port and polling address it used, under the names it reads:
# the saved port stays (the simulated gauge's device was for this run only), and an address
# that made no sense was replaced by the one used.
set(settings_file "${profile}/config/Halmic/DorvaneWin.ini")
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

# The program kept its log in the tour's profile, each entry marked as practice.
if(NOT EXISTS "${log}")
  message(FATAL_ERROR "no event log ${log}: it went somewhere else")
endif()
file(READ "${log}" tour_text)
string(REGEX MATCHALL "\n[0-9.]+ [0-9:]+ " entries "${tour_text}")
string(REGEX MATCHALL "\n[0-9.]+ [0-9:]+ ИМИТАЦИЯ: " marked "${tour_text}")
list(LENGTH entries entry_count)
list(LENGTH marked marked_count)
if(entry_count EQUAL 0 OR NOT entry_count EQUAL marked_count)
  message(FATAL_ERROR "${marked_count} of the ${entry_count} entries of ${log} say ИМИТАЦИЯ")
endif()

# The simulated gauge stays until the program ends: no port was lost.
if(tour_text MATCHES "Связь с портом потеряна")
  message(FATAL_ERROR "the log says the port was lost (${log})")
endif()

# The tour's calibration save is in the record of changes beside the log, confirmed. With a
# folder in its place (lock-kept) that is said once in the log, below.
set(changes "${documents}/changes.jsonl")
if(NOT FAULTS STREQUAL "lock-kept")
  if(NOT EXISTS "${changes}")
    message(FATAL_ERROR "no record of changes ${changes}")
  endif()
  file(READ "${changes}" recorded)
  if(NOT recorded MATCHES "\"program\":\"dorvane\",\"deviceId\":\"e0 e1 01 92 05\",[^\n]*\"write\":\"save-calibration\",\"outcome\":\"confirmed\",\"simulated\":true,\"mode\":\"ИМИТАЦИЯ\"")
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
