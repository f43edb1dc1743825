# The fuzz build compiles everything, JUCE included, with libFuzzer's coverage and the
# address and undefined-behaviour checks; only the targets in fuzz/ link the fuzzer's main.
if(DEXLIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "DEXLIN_FUZZ needs clang (scripts/fuzz.sh configures it)")
  endif()
  if(NOT DEXLIN_SANITIZE STREQUAL "")
    message(FATAL_ERROR "DEXLIN_FUZZ brings its own sanitizers; leave DEXLIN_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  # Light optimisation and line tables only, as fuzzing builds usually are: reports still
  # name file and line, and the framework's GUI module compiles in 200 s instead of 550.
  add_compile_options(-O1 -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
endif()

# Sanitizer builds compile everything, JUCE included, with the chosen instrumentation,
# so that a report always points into code that was built the same way.
# Their debug information is line tables and function names only (-g1): every report
# still names function, file and line, while full information put some 40 MB of the
# framework's types into each of about a hundred test programs, three trees of them a run,
# and a run that fills a small disk fails at its links.
if(NOT DEXLIN_SANITIZE STREQUAL "")
  add_compile_options(-g1)
endif()
if(DEXLIN_SANITIZE STREQUAL "asan")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # A position-independent test program with the checker's instrumentation carries about
  # two million relocations, resolved again at every start: 40% of the time a test
  # process takes to start, and CI starts over 800. Fixed addresses cost the tests nothing.
  add_link_options(-no-pie)
elseif(DEXLIN_SANITIZE STREQUAL "tsan")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT DEXLIN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "DEXLIN_SANITIZE must be empty, asan or tsan")
endif()

find_program(DEXLIN_CCACHE ccache)
if(DEXLIN_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${DEXLIN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${DEXLIN_CCACHE})
endif()

# lld links a sanitizer build's test programs (each pulls in the framework's debug
# information) in about half the time the default linker takes; the default stays where
# lld is missing.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld DEXLIN_HAS_LLD)
if(DEXLIN_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()
