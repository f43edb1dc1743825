# Fails when a source of the communication module includes a header it must not see:
#   - a higher layer of the module (protocol < syx < runtime < transfer);
#   - a later module (skin, widgets, devices, panels, app, update), the fixtures in tools/
#     or the built-in resources;
#   - the framework's GUI modules anywhere in the module, and anything beyond JUCE's core
#     and audio basics in the headless layers (protocol, syx);
#   - the serial library from the headless layers;
#   - the old flat paths (comm/<Name>.h) and relative paths that climb out of a folder.
#
#   cmake -DCOMM_DIR=<path of comm/> [-DSTAMP=<file touched on success>] -P CheckCommLayers.cmake
cmake_minimum_required(VERSION 3.22)

if(NOT COMM_DIR)
  message(FATAL_ERROR "CheckCommLayers: COMM_DIR is not set")
endif()

set(layers protocol syx runtime transfer)
set(headless protocol syx)
set(later_modules skin widgets devices panels app update simulator resources)
set(headless_juce juce_core juce_audio_basics)

set(faults)
set(index 0)
foreach(layer ${layers})
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
    ${COMM_DIR}/${layer}/*.h ${COMM_DIR}/${layer}/*.hpp ${COMM_DIR}/${layer}/*.cpp
    ${COMM_DIR}/${layer}/*.mm ${COMM_DIR}/${layer}/*.inl)
  list(SORT sources)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH shown ${COMM_DIR} ${source})
    foreach(line ${lines})
      if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(header ${CMAKE_MATCH_1})
      set(why)
      if(header MATCHES "^comm/([^/]+)/")
        list(FIND layers ${CMAKE_MATCH_1} other)
        if(other LESS 0)
          set(why "not a layer of the module")
        elseif(other GREATER index)
          set(why "a higher layer (${CMAKE_MATCH_1}) than ${layer}")
        endif()
      elseif(header MATCHES "^comm/")
        set(why "a flat path; headers are included by their layer, comm/<layer>/<Name>.h")
      elseif(header MATCHES "^([^/]+)/")
        set(top ${CMAKE_MATCH_1})
        if(top IN_LIST later_modules)
          set(why "a module above comm (${top})")
        elseif(top MATCHES "^juce_(gui_basics|gui_extra|graphics|opengl|video|audio_utils)$")
          set(why "the framework's GUI (${top})")
        elseif(top MATCHES "^juce_" AND layer IN_LIST headless AND NOT top IN_LIST headless_juce)
          set(why "${top} in the headless ${layer} layer (JUCE core and audio basics only)")
        elseif(top STREQUAL "serial" AND layer IN_LIST headless)
          set(why "the serial library in the headless ${layer} layer")
        endif()
      endif()
      if(header MATCHES "(^|/)\\.\\.(/|$)")
        set(why "a relative path out of its folder")
      endif()
      if(why)
        list(APPEND faults "  comm/${shown}: ${header}: ${why}")
      endif()
    endforeach()
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "The communication module includes across its layers:\n${text}\n")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
