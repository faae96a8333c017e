# Warnings as errors on our own code only (never on Qt's or GoogleTest's headers).
function(dorvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# dorvane_own_headers(target) : the headers of the folders the target's sources are in, as
# "<folder>/<name>.h" under an include folder of the target's own. A library offers only these
# to whoever links it, and sees only its own and those of the libraries it links: the project
# root is on no library's include path, so an include of a folder the library does not link
# fails to compile.
function(dorvane_own_headers target)
  get_target_property(sources ${target} SOURCES)
  set(folders)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(cpp|h)$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
      cmake_path(GET source PARENT_PATH folder)
      list(APPEND folders ${folder})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  foreach(folder IN LISTS folders)
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
      cmake_path(GET relative PARENT_PATH relative_folder)
      file(MAKE_DIRECTORY ${root}/${relative_folder})
      file(CREATE_LINK ${header} ${root}/${relative} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${target} PUBLIC ${root} ${PROJECT_BINARY_DIR}/generated)
endfunction()

# dorvane_library(name SOURCES...) : a static library of one subsystem; its headers read
# "link/Encodings.h" (see dorvane_own_headers). Qt comes in by linking Qt6::... to the target;
# moc runs by the project-wide AUTOMOC.
function(dorvane_library name)
  add_library(${name} STATIC ${ARGN})
  dorvane_own_headers(${name})
  dorvane_warnings(${name})
endfunction()

# dorvane_test_folder(folder LIBS libs... TESTS a_test.cpp... [SUPPORT helper.cpp...]) : each
# test source of tests/<folder> becomes its own test program, linked to the given libraries
# and to the folder's support files.
function(dorvane_test_folder folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBS;TESTS;SUPPORT")
  list(TRANSFORM arg_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/ OUTPUT_VARIABLE tests)
  list(TRANSFORM arg_SUPPORT PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/ OUTPUT_VARIABLE support)
  set(libs ${arg_LIBS})
  if(support)
    add_library(${folder}_test_support STATIC ${support})
    target_link_libraries(${folder}_test_support PUBLIC ${libs} GTest::gtest GTest::gmock)
    target_include_directories(${folder}_test_support PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    dorvane_warnings(${folder}_test_support)
    list(APPEND libs ${folder}_test_support)
  endif()
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(exe ${folder}_${base})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${libs} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    dorvane_warnings(${exe})
    gtest_discover_tests(${exe}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 300)
  endforeach()
endfunction()
