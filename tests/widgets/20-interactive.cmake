# The interactive widgets' tests on the small test skin, run under the sanitizers too.
function(dexlin_interactive_widget_test name)
  cmake_parse_arguments(W "" "" "LABELS" ${ARGN})
  dexlin_add_test(${name}
    SOURCES ${W_UNPARSED_ARGUMENTS} interactive/InteractiveTestSupport.h
    LIBS dexlin_widgets dexlin_resources
    LABELS ${W_LABELS}
    SANITIZE asan)
endfunction()

dexlin_interactive_widget_test(widget_buttons_test interactive/DrawableButtonTest.cpp interactive/PaintedButtonTest.cpp)
dexlin_interactive_widget_test(widget_factories_test interactive/FactoriesTest.cpp)
# A drop-down's value editor takes the keyboard focus on screen (support/OnScreen.h).
dexlin_interactive_widget_test(widget_spin_dropdown_test interactive/SpinControlTest.cpp interactive/DropDownTest.cpp
  interactive/BareXServerAtoms.cpp LABELS display)
target_link_libraries(widget_spin_dropdown_test PRIVATE X11)

# The gallery PNG stays in the build folder for review.
dexlin_widget_picture_test(widget_gallery_test DEXLIN_GALLERY_PATH widget-gallery.png
  SOURCES interactive/WidgetGalleryTest.cpp interactive/InteractiveTestSupport.h
  LIBS dexlin_widgets dexlin_resources)

# Real windows, focus, keys and mouse events: needs an X display (xvfb-run -a).
dexlin_add_test(widget_interactive_events_test
  SOURCES interactive/InteractiveEventsTest.cpp interactive/BareXServerAtoms.cpp interactive/InteractiveTestSupport.h
  LIBS dexlin_widgets dexlin_resources X11
  LABELS display
  SANITIZE asan)
