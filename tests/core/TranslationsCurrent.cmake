# Every text the windows and the client show has its English: lupdate, run over the sources
# the update_translations target reads, against a copy of translations/dorvane_en.ts, must find
# no text without English, none gone from the sources, and no context but a library's Tr one
# (Q_DECLARE_TR_FUNCTIONS in a Tr.h). A text in a class's own context, or under a misspelt
# one, has no English and would show in Russian in the English windows.
#
#   cmake -DLUPDATE=<lupdate> -DSOURCE_DIR=<project> -DSOURCES=<list file> -DWORK=<scratch>
#         -P TranslationsCurrent.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT LUPDATE OR NOT SOURCE_DIR OR NOT SOURCES OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DLUPDATE=... -DSOURCE_DIR=... -DSOURCES=... -DWORK=... "
                      "-P TranslationsCurrent.cmake")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(ts "${WORK}/dorvane_en.ts")
file(COPY_FILE "${SOURCE_DIR}/translations/dorvane_en.ts" "${ts}")
execute_process(
  COMMAND "${LUPDATE}" -locations none -source-language ru_RU -target-language en_US
          -I "${SOURCE_DIR}" "@${SOURCES}" -ts "${ts}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${status}):\n${output}")
endif()

# The libraries' contexts.
file(GLOB tr_headers "${SOURCE_DIR}/*/Tr.h" "${SOURCE_DIR}/*/*/Tr.h")
set(contexts)
foreach(header IN LISTS tr_headers)
  file(STRINGS "${header}" declared REGEX "Q_DECLARE_TR_FUNCTIONS\\(")
  string(REGEX REPLACE ".*Q_DECLARE_TR_FUNCTIONS\\(([^)]*)\\).*" "\\1" context "${declared}")
  list(APPEND contexts "${context}")
endforeach()

# A text marked ahead of use names the context of its own library, the one its Tr::tr looks it
# up in: a text copied from another library would be found by lupdate and still never shown.
file(STRINGS "${SOURCES}" sources)
foreach(source IN LISTS sources)
  file(STRINGS "${source}" marked REGEX "QT_TRANSLATE_NOOP3?\\(\"")
  if(NOT marked)
    continue()
  endif()
  cmake_path(GET source PARENT_PATH folder)
  set(own "(no Tr.h beside it)")
  if(EXISTS "${folder}/Tr.h")
    file(STRINGS "${folder}/Tr.h" declared REGEX "Q_DECLARE_TR_FUNCTIONS\\(")
    string(REGEX REPLACE ".*Q_DECLARE_TR_FUNCTIONS\\(([^)]*)\\).*" "\\1" own "${declared}")
  endif()
  string(REGEX MATCHALL "QT_TRANSLATE_NOOP3?\\(\"[^\"]*\"" named "${marked}")
  list(TRANSFORM named REPLACE "QT_TRANSLATE_NOOP3?\\(\"([^\"]*)\"" "\\1")
  list(REMOVE_DUPLICATES named)
  list(REMOVE_ITEM named "${own}")
  if(named)
    list(APPEND source_faults "${source} marks texts in ${named}, not its library's ${own}")
  endif()
endforeach()

file(READ "${ts}" text)
# A text's semicolons would cut CMake's lists.
string(REPLACE ";" "%3B" text "${text}")
# A control character is an element of its own (<byte value="xd"/>).
string(REGEX REPLACE "<byte value=\"([^\"]*)\"/>" "&#\\1" text "${text}")
list(JOIN contexts ", " shown_contexts)
set(faults ${source_faults})
string(REGEX MATCHALL "<name>[^<]*</name>" names "${text}")
foreach(name IN LISTS names)
  string(REGEX REPLACE "</?name>" "" name "${name}")
  if(NOT name IN_LIST contexts)
    list(APPEND faults "context ${name} is no library's Tr context (${shown_contexts})")
  endif()
endforeach()
# Each source with its translation (a plural's forms are checked by their type only).
string(REGEX MATCHALL
       "<source>[^<]*</source>[ \n]*(<comment>[^<]*</comment>[ \n]*)?<translation[^>]*(/>|>[^<]*<)"
       pairs "${text}")
foreach(pair IN LISTS pairs)
  string(REGEX MATCH "<source>([^<]*)</source>" ignored "${pair}")
  set(source "${CMAKE_MATCH_1}")
  if(pair MATCHES "type=\"(unfinished|vanished|obsolete)\"")
    list(APPEND faults "${CMAKE_MATCH_1}: ${source}")
  elseif(pair MATCHES "<translation/>|<translation><$")
    list(APPEND faults "no English: ${source}")
  endif()
endforeach()
list(LENGTH pairs count)
if(count EQUAL 0)
  list(APPEND faults "no texts found in ${ts}")
endif()

if(faults)
  list(JOIN faults "\n  " said)
  message(FATAL_ERROR "translations/dorvane_en.ts is not up to date with the sources "
                      "(run the update_translations target, then give each new text its "
                      "English):\n  ${said}")
endif()
message(STATUS "${count} texts, each with its English, in the contexts ${shown_contexts}")
