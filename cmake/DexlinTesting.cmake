# dexlin_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                 [SANITIZE asan tsan] [NO_JUCE_MAIN])
#
# Builds a GoogleTest binary and registers its cases with CTest.
# - The test main holds a juce::ScopedJuceInitialiser_GUI (message manager, timers,
#   change messages); NO_JUCE_MAIN uses a plain main for headless code that links
#   only dexlin_juce_core or no JUCE at all. Every main that has the framework fails the
#   running test on a failed framework assertion (tests/support/FrameworkAssertions.h).
# - Every test belongs to the aggregate target 'dexlin_tests' (with the fixtures it
#   runs), which the AddressSanitizer stage of scripts/test.sh builds and runs whole.
# - SANITIZE tsan: the test also belongs to the 'tsan_tests' aggregate target and gets
#   the label 'tsan', so the ThreadSanitizer stage builds and runs just those tests.
#   SANITIZE asan still gives the label 'asan' (and 'asan_tests'): the tests whose
#   verdict lies mostly with that sanitizer, to run alone by hand (ctest -L asan).
# - Tests needing a display get the label 'display' and take one of the displays listed
#   for ctest (one by default; scripts/test.sh provides several Xvfb servers).
include(GoogleTest)
find_package(GTest REQUIRED)

if(NOT TARGET asan_tests)
  add_custom_target(dexlin_tests)
  add_custom_target(asan_tests)
  add_custom_target(tsan_tests)
endif()

# The displays the window tests share out (tests/support/TestDisplay.h). A plain `ctest`
# has one, the display DISPLAY names, so they run one at a time; scripts/test.sh starts
# several and hands ctest a file that lists them.
set(DEXLIN_DISPLAYS_FILE ${PROJECT_BINARY_DIR}/test-displays.json)
file(WRITE ${DEXLIN_DISPLAYS_FILE}
  "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"displays\": [{\"id\": \"default\", \"slots\": 1}]}]}\n")
set(CTEST_RESOURCE_SPEC_FILE ${DEXLIN_DISPLAYS_FILE})

# How long each test took in a loaded CI run (tests/test-costs/<sanitizer>.txt, in the
# form of CTest's own Testing/Temporary/CTestCostData.txt): CTest starts the longest tests
# first from these, so that none of them starts last and holds the end of a run while the
# other jobs have nothing left. CTest reads its own file back only for names without
# spaces, and a parameterised test's discovered name has some, so the times go on the
# tests as their COST property instead. A test missing from the file starts after them.
# A parameterised test is known by its name up to the printed parameter ("  # GetParam()
# = ..."): for a parameter that is a struct that print shows its bytes, pointers among
# them, which move from one build to the next.
set(DEXLIN_TEST_COSTS_FILE ${PROJECT_SOURCE_DIR}/tests/test-costs/${DEXLIN_SANITIZE}.txt)
if(NOT EXISTS ${DEXLIN_TEST_COSTS_FILE})
  set(DEXLIN_TEST_COSTS_FILE ${PROJECT_SOURCE_DIR}/tests/test-costs/asan.txt)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DEXLIN_TEST_COSTS_FILE})
set(DEXLIN_TEST_COSTS ${PROJECT_BINARY_DIR}/test-costs.cmake)
set(cost_names)
set(cost_values)
if(EXISTS ${DEXLIN_TEST_COSTS_FILE})
  file(STRINGS ${DEXLIN_TEST_COSTS_FILE} cost_lines)
  foreach(line IN LISTS cost_lines)
    if(line MATCHES "^(.+) [0-9]+ ([0-9.]+)$")
      set(cost ${CMAKE_MATCH_2})
      string(REGEX REPLACE " +# GetParam\\(\\).*" "" test_name "${CMAKE_MATCH_1}")
      list(APPEND cost_names "${test_name}")
      list(APPEND cost_values "${cost}")
    endif()
  endforeach()
endif()
file(WRITE ${DEXLIN_TEST_COSTS} "set(dexlin_cost_names [==[${cost_names}]==])\nset(dexlin_cost_values [==[${cost_values}]==])\n")

# dexlin_reaches(<result> <wanted> <targets...>): whether any of the targets links the
# wanted one, directly or through what it links.
function(dexlin_reaches result wanted)
  set(seen)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending item)
    if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(item STREQUAL wanted)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    dexlin_append_linked(pending ${item})
  endwhile()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

function(dexlin_add_test name)
  cmake_parse_arguments(T "NO_JUCE_MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS;SANITIZE" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_NO_JUCE_MAIN)
    # Where the framework's core is linked, its failed assertions fail the test.
    dexlin_reaches(on_core dexlin_juce_core ${T_LIBS})
    if(on_core)
      target_link_libraries(${name} PRIVATE dexlin_plain_test_main GTest::gmock)
    else()
      target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
    endif()
  else()
    target_link_libraries(${name} PRIVATE dexlin_test_main GTest::gmock)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  dexlin_warnings(${name})
  add_dependencies(dexlin_tests ${name})
  set(labels ${T_LABELS})
  foreach(s ${T_SANITIZE})
    add_dependencies(${s}_tests ${name})
    list(APPEND labels ${s})
  endforeach()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)

  # Properties go on the discovered tests from a file CTest reads after the discovery:
  # handed to the discovery itself, a list value (two labels) would be flattened.
  set(props "LABELS \"${labels}\" TIMEOUT ${T_TIMEOUT}")
  if("display" IN_LIST labels)
    # Windows of tests running side by side on one display would steal each other's
    # keyboard focus: each such test takes a display of its own for its run.
    string(APPEND props " RESOURCE_GROUPS displays:1")
  endif()
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props_file}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ${props})\n"
    "  include(${DEXLIN_TEST_COSTS})\n"
    "  foreach(t IN LISTS ${name}_TESTS)\n"
    "    string(REGEX REPLACE \" +# GetParam\\\\(\\\\).*\" \"\" known \"\${t}\")\n"
    "    list(FIND dexlin_cost_names \"\${known}\" i)\n"
    "    if(i GREATER -1)\n"
    "      list(GET dexlin_cost_values \${i} cost)\n"
    "      set_tests_properties(\"\${t}\" PROPERTIES COST \${cost})\n"
    "    endif()\n"
    "  endforeach()\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()
