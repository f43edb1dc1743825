# Runs cmake/CheckCommLayers.cmake over one-file trees: each case puts a single include
# into a source of one layer and says which fault the check must name (none: allowed).
#
#   cmake -DSCRIPT=<CheckCommLayers.cmake> -DWORK=<scratch folder> -P CheckCommLayersTest.cmake
cmake_minimum_required(VERSION 3.22)

# file | include line | fault the check must report, "-" when the include is allowed
set(cases
  "protocol/src/A.cpp|#include <comm/protocol/B.h>|-"
  "syx/include/comm/syx/A.h|#include <comm/protocol/B.h>|-"
  "runtime/src/A.cpp|#include <serial/Serial.h>|-"
  "runtime/src/A.cpp|#include <juce_audio_devices/juce_audio_devices.h>|-"
  "transfer/src/A.cpp|#include <comm/runtime/B.h>|-"
  "protocol/include/comm/protocol/A.h|#include <comm/syx/B.h>|a higher layer (syx) than protocol"
  "syx/src/A.cpp|#include \"comm/transfer/B.h\"|a higher layer (transfer) than syx"
  "runtime/src/A.cpp|#include <widgets/ToggleGroups.h>|a module above comm (widgets)"
  "transfer/src/A.cpp|  #  include <devices/Device.h>|a module above comm (devices)"
  "runtime/include/comm/runtime/A.h|#include <skin/SkinManager.h>|a module above comm (skin)"
  "runtime/src/A.cpp|#include <simulator/DeviceSimulator.h>|a module above comm (simulator)"
  "transfer/src/A.cpp|#include <juce_gui_basics/juce_gui_basics.h>|the framework's GUI (juce_gui_basics)"
  "syx/src/A.cpp|#include <juce_events/juce_events.h>|juce_events in the headless syx layer"
  "protocol/src/A.cpp|#include <serial/Serial.h>|the serial library in the headless protocol layer"
  "runtime/src/A.cpp|#include <comm/MidiProcessing.h>|a flat path"
  "runtime/src/A.cpp|#include <comm/devices/B.h>|not a layer of the module"
  "protocol/src/A.cpp|#include \"../../runtime/include/comm/runtime/B.h\"|a relative path out of its folder")

set(failures)
set(n 0)
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 path)
  list(GET parts 1 line)
  list(GET parts 2 fault)
  math(EXPR n "${n} + 1")
  set(tree ${WORK}/case${n})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/comm/${path} "// fixture\n${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCOMM_DIR=${tree}/comm -P ${SCRIPT}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(fault STREQUAL "-")
    if(NOT rc EQUAL 0)
      list(APPEND failures "comm/${path} '${line}' was refused: ${err}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND failures "comm/${path} '${line}' passed, expected: ${fault}")
  else()
    string(FIND "${err}" "comm/${path}:" at_file)
    string(FIND "${err}" "${fault}" at_fault)
    if(at_file LESS 0 OR at_fault LESS 0)
      list(APPEND failures "comm/${path} '${line}': expected '${fault}', got: ${err}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${n} cases checked")
