# A readout's editor takes the keyboard focus on screen (support/OnScreen.h).
dexlin_add_test(widget_display_test
  SOURCES display/GraphTest.cpp display/MeterReadoutTest.cpp display/DecorationsTest.cpp
          display/KnobSliderTest.cpp display/ToggleSplitterDropDownTest.cpp display/DisplayTestSupport.h
          interactive/BareXServerAtoms.cpp
  LIBS dexlin_widgets_display dexlin_resources X11
  LABELS display
  SANITIZE asan)

# The framework's progress window is a desktop window from its construction on.
dexlin_add_test(widget_progress_dialog_test
  SOURCES display/ProgressDialogTest.cpp display/DisplayTestSupport.h interactive/BareXServerAtoms.cpp
  LIBS dexlin_widgets_display dexlin_resources X11
  LABELS display
  SANITIZE asan tsan)

# The gallery PNG stays in the build folder for review.
dexlin_widget_picture_test(widget_display_gallery_test DEXLIN_DISPLAY_GALLERY_PATH widget-gallery-display.png
  SOURCES display/DisplayGalleryTest.cpp display/DisplayTestSupport.h
  LIBS dexlin_widgets_display dexlin_resources)

# The progress window shown on a display; it writes its picture beside the gallery.
dexlin_widget_picture_test(widget_progress_window_test DEXLIN_PROGRESS_WINDOW_PATH widget-gallery-progress.png
  SOURCES display/ProgressWindowTest.cpp display/DisplayTestSupport.h interactive/BareXServerAtoms.cpp
  LIBS dexlin_widgets_display dexlin_resources X11
  LABELS display
  SANITIZE asan)
