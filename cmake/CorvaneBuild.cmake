# Shared build settings: warnings, sanitizers and fuzz targets.

set(CORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
    -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
if(CORVANE_WERROR)
  list(APPEND CORVANE_WARNINGS -Werror)
endif()

if(CORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(CORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CORVANE_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# corvane_target_warnings(<target>) turns on the project's warning set.
function(corvane_target_warnings target)
  target_compile_options(${target} PRIVATE ${CORVANE_WARNINGS})
endfunction()

# corvane_export_map(<library> <template> <list header>...) links a shared
# library with the version script that the C preprocessor makes from
# <template> and the export list it includes: only the names listed there
# are visible, and calls inside the library bind to its own definitions
# (another library's WEP can never capture them). The script's path is the
# library's CORVANE_EXPORT_MAP property, for the visible-symbol test.
function(corvane_export_map library template)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${library}.map)
  add_custom_command(OUTPUT ${map}
    COMMAND ${CMAKE_C_COMPILER} -E -P -x c -I${CMAKE_SOURCE_DIR} ${template} -o ${map}
    DEPENDS ${template} ${ARGN}
    COMMENT "Version script of ${library} from its export list"
    VERBATIM)
  add_custom_target(${library}_export_map DEPENDS ${map})
  add_dependencies(${library} ${library}_export_map)
  target_link_options(${library} PRIVATE
    -Wl,-Bsymbolic -Wl,--version-script=${map} -Wl,--no-undefined)
  set_target_properties(${library} PROPERTIES LINK_DEPENDS ${map} CORVANE_EXPORT_MAP ${map})
endfunction()

# corvane_add_test(<name> SOURCES ... LIBS ...) builds a GoogleTest binary and
# registers its cases with CTest.
function(corvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  corvane_target_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(labels unit ${T_LABELS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # Discovery's own PROPERTIES lose a list's separators (two labels would
  # become a label and a bogus property), so the labels are set by a script
  # that CTest reads after the discovered tests.
  set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${label_script}"
       "if(DEFINED ${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
endfunction()

# corvane_add_fuzz_target(<name> SOURCES ... LIBS ... CORPUS <dir>)
# A fuzz target defines LLVMFuzzerTestOneInput. With CORVANE_FUZZ it is linked
# with libFuzzer; otherwise with a small driver that replays every file of its
# corpus, so the normal and the sanitizer test runs exercise the corpus.
function(corvane_add_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  corvane_target_warnings(${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(CORVANE_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}.corpus COMMAND ${name} -runs=0 ${F_CORPUS})
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    add_test(NAME ${name}.corpus COMMAND ${name} ${F_CORPUS})
  endif()
  set_tests_properties(${name}.corpus PROPERTIES LABELS "fuzz")
  set_property(GLOBAL APPEND PROPERTY CORVANE_FUZZ_TARGETS ${name})
endfunction()
