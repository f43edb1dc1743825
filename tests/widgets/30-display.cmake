dexlin_add_test(widget_display_test
  SOURCES display/GraphTest.cpp display/MeterReadoutTest.cpp display/DecorationsTest.cpp
          display/KnobSliderTest.cpp display/ToggleSplitterDropDownTest.cpp display/DisplayTestSupport.h
  LIBS dexlin_widgets_display dexlin_resources
  SANITIZE asan)

# The framework's progress window is a desktop window from its construction on.
dexlin_add_test(widget_progress_dialog_test
  SOURCES display/ProgressDialogTest.cpp display/DisplayTestSupport.h interactive/BareXServerAtoms.cpp
  LIBS dexlin_widgets_display dexlin_resources X11
  LABELS display
  SANITIZE asan tsan)

# The gallery PNG stays in the build folder for review.
dexlin_add_test(widget_display_gallery_test
  SOURCES display/DisplayGalleryTest.cpp display/DisplayTestSupport.h
  LIBS dexlin_widgets_display dexlin_resources)
target_compile_definitions(widget_display_gallery_test PRIVATE
  DEXLIN_DISPLAY_GALLERY_PATH="${CMAKE_CURRENT_BINARY_DIR}/widget-gallery-display.png")

# The progress window shown on a display; it writes its picture beside the gallery.
dexlin_add_test(widget_progress_window_test
  SOURCES display/ProgressWindowTest.cpp display/DisplayTestSupport.h interactive/BareXServerAtoms.cpp
  LIBS dexlin_widgets_display dexlin_resources X11
  LABELS display
  SANITIZE asan)
target_compile_definitions(widget_progress_window_test PRIVATE
  DEXLIN_PROGRESS_WINDOW_PATH="${CMAKE_CURRENT_BINARY_DIR}/widget-gallery-progress.png")
