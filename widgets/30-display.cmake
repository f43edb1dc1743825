# The widgets no dialog of the system creates: graph, bordered image, overlay and
# progress window, list drop-down, meters and readout, decorations, LED, knob, slider,
# toggle button and window splitter.
dexlin_widget_library(dexlin_widgets_display
  SOURCES
    src/TVXGraphDisplay.cpp
    src/TVXBorderedImage.cpp
    src/TVXDecorations.cpp
    src/TVXLedMeter.cpp
    src/HalvexMeter.cpp
    src/HalvexReadout.cpp
    src/TVXDropDownEx.cpp
    src/TVXRotaryKnob.cpp
    src/TVXSliderComponent.cpp
    src/TVXToggleButton.cpp
    src/TVXWindowSplitter.cpp
  PUBLIC dexlin_widgets
  PRIVATE dexlin_comm_syx)
