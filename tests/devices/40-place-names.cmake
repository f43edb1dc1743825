# How every family names the place an answer's header names, as its backup dialog shows it.
dexlin_add_device_test(devices_place_names_tests
  SOURCES PlaceNamesTest.cpp
  LIBS dexlin_device_halvex2 dexlin_device_halvex3 dexlin_device_rv dexlin_device_kt4 dexlin_device_pl6 dexlin_device_utility
  SANITIZE asan)
