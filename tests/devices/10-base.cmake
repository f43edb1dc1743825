dexlin_add_test(devices_base_tests
  SOURCES
    DeviceBaseTest.cpp
    PresetTranslatorTest.cpp
  LIBS dexlin_devices_base dexlin_preset_translator
  SANITIZE asan)
