# Which model a file is for, the same way in every family: a header cut off before its
# message ends decides nothing.
dexlin_add_device_test(devices_file_model_tests
  SOURCES FileModelTest.cpp
  LIBS dexlin_device_halvex2 dexlin_device_halvex3 dexlin_device_rv dexlin_device_kt4 dexlin_device_pl6
       dexlin_device_wfk202 dexlin_resources
  SANITIZE asan)
