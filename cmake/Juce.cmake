# JUCE is compiled exactly once per build tree, in four layered static libraries, and
# linked everywhere from there. Each layer compiles only its own modules; the
# JUCE_MODULE_AVAILABLE_* flags are public so that a target sees the modules it links.
#
#   dexlin_juce_core     juce_core, juce_audio_basics           (headless: protocol code)
#   dexlin_juce_events   juce_events, juce_data_structures,
#                        juce_cryptography                      (timers, threads' messages)
#   dexlin_juce_audio    juce_audio_devices                     (MIDI ports, ALSA)
#   dexlin_juce_gui      juce_graphics, juce_gui_basics,
#                        juce_gui_extra                          (windows, widgets)
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(DEXLIN_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(DEXLIN_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(DEXLIN_ALSA REQUIRED IMPORTED_TARGET alsa)
# Debian's JUCE uses the system's zlib, libpng and libjpeg instead of its bundled copies.
find_package(ZLIB REQUIRED)
pkg_check_modules(DEXLIN_PNG REQUIRED IMPORTED_TARGET libpng)
find_package(JPEG REQUIRED)

set(DEXLIN_JUCE_DIR ${JUCE_MODULES_DIR})

function(dexlin_juce_layer name)
  cmake_parse_arguments(L "" "" "MODULES;LINK" ${ARGN})
  set(sources)
  set(defs)
  foreach(m ${L_MODULES})
    list(APPEND sources ${DEXLIN_JUCE_DIR}/${m}/${m}.cpp)
    list(APPEND defs JUCE_MODULE_AVAILABLE_${m}=1)
  endforeach()
  add_library(${name} STATIC ${sources})
  # Each module is one big source already; joined they would clash and lose parallelism.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_include_directories(${name} SYSTEM PUBLIC ${DEXLIN_JUCE_DIR})
  target_compile_definitions(${name} PUBLIC ${defs})
  target_link_libraries(${name} PUBLIC ${L_LINK})
  # JUCE's own sources are not ours to warn about.
  target_compile_options(${name} PRIVATE -w)
endfunction()

# Each layer carries only the configuration flags of its own modules; they are public, so
# a target sees the flags of every layer it links and of none above it.
dexlin_juce_layer(dexlin_juce_core
  MODULES juce_core juce_audio_basics
  LINK PkgConfig::DEXLIN_CURL ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS} rt)
target_compile_definitions(dexlin_juce_core PUBLIC
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_USE_CURL=1
  "$<$<CONFIG:Debug>:DEBUG=1;_DEBUG=1>"
  "$<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>")

# A failed framework assertion is handed to the current logger (the test mains turn it into
# a failure of the running test) rather than only printed. In Debug every assertion already
# calls the core's logging function, so the flag is needed only where that is compiled.
# DEXLIN_JUCE_ASSERTIONS keeps the assertions checked in every build type, an optimised
# one included, for a test run there (docs/testing.md); the program is shipped without it.
option(DEXLIN_JUCE_ASSERTIONS "Check the framework's assertions in every build type (for tests)" OFF)
if(DEXLIN_JUCE_ASSERTIONS)
  target_compile_definitions(dexlin_juce_core PUBLIC JUCE_LOG_ASSERTIONS=1)
else()
  target_compile_definitions(dexlin_juce_core PRIVATE "$<$<CONFIG:Debug>:JUCE_LOG_ASSERTIONS=1>")
endif()

dexlin_juce_layer(dexlin_juce_events
  MODULES juce_events juce_data_structures juce_cryptography
  LINK dexlin_juce_core)
# The message loop: the application base and nested dispatch loops (tests pump them).
target_compile_definitions(dexlin_juce_events PUBLIC
  JUCE_STANDALONE_APPLICATION=1
  JUCE_MODAL_LOOPS_PERMITTED=1)

dexlin_juce_layer(dexlin_juce_audio
  MODULES juce_audio_devices
  LINK dexlin_juce_events PkgConfig::DEXLIN_ALSA)
target_compile_definitions(dexlin_juce_audio PUBLIC
  JUCE_ALSA=1
  JUCE_JACK=0)

dexlin_juce_layer(dexlin_juce_gui
  MODULES juce_graphics juce_gui_basics juce_gui_extra
  LINK dexlin_juce_events PkgConfig::DEXLIN_FREETYPE PkgConfig::DEXLIN_PNG JPEG::JPEG)
target_compile_definitions(dexlin_juce_gui PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_USE_XSHM=1
  JUCE_USE_XRANDR=1
  JUCE_USE_XINERAMA=1
  JUCE_USE_XCURSOR=1)

# Warnings for the project's own code.
function(dexlin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # GCC takes every source of a unity batch but the first for a header and warns when a
  # type there uses one from an anonymous namespace, which in a source is what it is for.
  if(DEXLIN_UNITY_BUILD)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()
