# Build checks that keep the modules' layering honest.

# dexlin_append_linked(<list> <target>): appends to the list what the target links, for
# walks through the link graph.
function(dexlin_append_linked list item)
  get_target_property(type ${item} TYPE)
  set(props INTERFACE_LINK_LIBRARIES)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND props LINK_LIBRARIES)
  endif()
  set(found ${${list}})
  foreach(prop ${props})
    get_target_property(libs ${item} ${prop})
    if(libs)
      list(APPEND found ${libs})
    endif()
  endforeach()
  set(${list} ${found} PARENT_SCOPE)
endfunction()

# dexlin_require_headless(<targets...>)
# Fails the configuration when a target reaches, through anything it links, the
# framework's message loop, audio devices or GUI, X11, or the GUI's configuration flags.
function(dexlin_require_headless)
  set(forbidden_targets dexlin_juce_events dexlin_juce_audio dexlin_juce_gui)
  foreach(target ${ARGN})
    set(seen)
    set(pending ${target})
    while(pending)
      list(POP_FRONT pending item)
      if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
        set(item ${CMAKE_MATCH_1})
      endif()
      if(item IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${item})
      if(item IN_LIST forbidden_targets OR item MATCHES "(^|[/:])(lib)?X11|^X11::")
        message(FATAL_ERROR "${target} must stay headless but links ${item}")
      endif()
      if(NOT TARGET ${item})
        continue()
      endif()
      get_target_property(defs ${item} INTERFACE_COMPILE_DEFINITIONS)
      foreach(def ${defs})
        if(def MATCHES "^JUCE_(USE_X|WEB_BROWSER|DISPLAY_SPLASH|MODULE_AVAILABLE_juce_(gui|graphics|events|audio_devices))")
          message(FATAL_ERROR "${target} must stay headless but ${item} hands it ${def}")
        endif()
      endforeach()
      dexlin_append_linked(pending ${item})
    endwhile()
  endforeach()
endfunction()

# dexlin_check_comm_layers(<targets...>)
# Runs cmake/CheckCommLayers.cmake over comm/ whenever one of its sources changes; the
# given targets wait for it, so every build of them (the sanitizer builds too) stops on
# an include that crosses the module's layers.
function(dexlin_check_comm_layers)
  set(comm_dir ${PROJECT_SOURCE_DIR}/comm)
  set(script ${PROJECT_SOURCE_DIR}/cmake/CheckCommLayers.cmake)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${comm_dir}/*.h ${comm_dir}/*.hpp ${comm_dir}/*.cpp ${comm_dir}/*.mm ${comm_dir}/*.inl)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/comm_layers.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DCOMM_DIR=${comm_dir} -DSTAMP=${stamp} -P ${script}
    DEPENDS ${sources} ${script}
    COMMENT "Checking the includes of the communication layers"
    VERBATIM)
  add_custom_target(dexlin_comm_layer_check ALL DEPENDS ${stamp})
  foreach(target ${ARGN})
    add_dependencies(${target} dexlin_comm_layer_check)
  endforeach()
endfunction()
