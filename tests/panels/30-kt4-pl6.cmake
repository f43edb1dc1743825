# The KT4 and PL6 backup dialogs over the main dialog in a real window.
foreach(family kt4 pl6)
  string(TOUPPER ${family} upper)
  dexlin_add_test(panels_${family}_test
    SOURCES ${upper}BackupDialogTest.cpp BackupPanelFixture.h ${PROJECT_SOURCE_DIR}/tests/support/ui/WindowTestMain.cpp
    LIBS dexlin_app dexlin_panels_${family} dexlin_ui_test_support
    LABELS display
    NO_JUCE_MAIN
    SANITIZE asan)
  target_compile_definitions(panels_${family}_test PRIVATE
    DEXLIN_TEST_SKIN="${PROJECT_SOURCE_DIR}/tests/app/skin/test_components.xml"
    DEXLIN_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures")
endforeach()
