dexlin_add_test(widget_buttons_test
  SOURCES interactive/DrawableButtonTest.cpp interactive/PaintedButtonTest.cpp interactive/InteractiveTestSupport.h
  LIBS dexlin_widgets dexlin_resources
  SANITIZE asan)

dexlin_add_test(widget_factories_test
  SOURCES interactive/FactoriesTest.cpp interactive/InteractiveTestSupport.h
  LIBS dexlin_widgets dexlin_resources
  SANITIZE asan)

dexlin_add_test(widget_spin_dropdown_test
  SOURCES interactive/SpinControlTest.cpp interactive/DropDownTest.cpp interactive/InteractiveTestSupport.h
  LIBS dexlin_widgets dexlin_resources
  SANITIZE asan)

# The gallery PNG stays in the build folder for review.
dexlin_add_test(widget_gallery_test
  SOURCES interactive/WidgetGalleryTest.cpp interactive/InteractiveTestSupport.h
  LIBS dexlin_widgets dexlin_resources)
target_compile_definitions(widget_gallery_test PRIVATE
  DEXLIN_GALLERY_PATH="${CMAKE_CURRENT_BINARY_DIR}/widget-gallery.png")

# Real windows, focus, keys and mouse events: needs an X display (xvfb-run -a).
dexlin_add_test(widget_interactive_events_test
  SOURCES interactive/InteractiveEventsTest.cpp interactive/BareXServerAtoms.cpp interactive/InteractiveTestSupport.h
  LIBS dexlin_widgets dexlin_resources X11
  LABELS display
  SANITIZE asan)
