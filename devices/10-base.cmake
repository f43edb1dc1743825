# The preset translator: reads, converts and writes single presets. Headless: the
# protocol and data layers only.
add_library(dexlin_preset_translator STATIC
  src/PresetTranslator.cpp)
target_include_directories(dexlin_preset_translator PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(dexlin_preset_translator PUBLIC dexlin_comm_syx dexlin_comm_protocol)
dexlin_warnings(dexlin_preset_translator)

# The device base every family derives from: records, model list, function counters,
# texts after a send, the four skin-built confirmation dialogs and the seams they run
# through (modal host, alert function, clock).
add_library(dexlin_devices_base STATIC
  src/DeviceRecords.cpp
  src/DeviceAlerts.cpp
  src/ModalHost.cpp
  src/PresetRewrites.cpp
  src/BackupRequests.cpp
  src/dxDevice.cpp
  src/ConfirmDialogs.cpp)
target_include_directories(dexlin_devices_base PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(dexlin_devices_base PUBLIC dexlin_comm_runtime dexlin_comm_syx dexlin_comm_protocol dexlin_widgets dexlin_alerts dexlin_skin)
dexlin_warnings(dexlin_devices_base)

# The utility device: sends any file unchanged.
add_library(dexlin_device_utility STATIC
  src/UtilityDevice.cpp)
target_link_libraries(dexlin_device_utility PUBLIC dexlin_devices_base)
dexlin_warnings(dexlin_device_utility)
