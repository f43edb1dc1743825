dexlin_add_test(widget_shipped_pictures_test
  SOURCES interactive/ShippedPicturesTest.cpp
  LIBS dexlin_widgets dexlin_resources
  SANITIZE asan)
