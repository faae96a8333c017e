# Warnings as errors on our own code only (never on Qt's or GoogleTest's headers).
function(dorvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# dorvane_library(name SOURCES...) : a static library of one subsystem, with the
# repository root on its include path so headers read "link/Encodings.h". Qt comes in by
# linking Qt6::... to the target; moc runs by the project-wide AUTOMOC.
function(dorvane_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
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
