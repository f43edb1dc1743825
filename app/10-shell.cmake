# The application shell: launcher, single-instance channel, look-and-feel, main dialog,
# main window and application object, and the program itself.
add_library(dexlin_app_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/InstanceChannel.cpp)
target_include_directories(dexlin_app_platform PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(dexlin_app_platform PUBLIC dexlin_juce_events)
dexlin_warnings(dexlin_app_platform)

# The launcher tells a missing opener in a message box, so it lives with the windows.
add_library(dexlin_app STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/Launcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/DexlinLookAndFeel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/DexlinDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/DexlinDialogConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/DexlinDialogSend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/DexlinDialogEnding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/DexlinDialogProgramming.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/DexlinDialogQuit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/DexlinDialogBackup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/DexlinDialogBackupEnding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MainAppWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/DeviceAlertRoute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/WindowEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/DexlinApplication.cpp)
target_include_directories(dexlin_app PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(dexlin_app PUBLIC dexlin_app_platform dexlin_panels_base dexlin_widgets dexlin_alerts
  dexlin_skin dexlin_comm_transfer dexlin_comm_runtime dexlin_devices_base dexlin_device_utility dexlin_device_halvex3 dexlin_panels_halvex3 dexlin_device_halvex2 dexlin_panels_halvex2 dexlin_device_rv dexlin_panels_rv dexlin_preset_translator dexlin_resources
  dexlin_juce_gui dexlin_juce_audio)
dexlin_warnings(dexlin_app)
# It asks the framework for its X11 headers, which must come before the framework's own
# and whose macros (None, Bool, Status...) would then reach the sources after it.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/src/WindowEvents.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

add_executable(Dexlin ${CMAKE_CURRENT_LIST_DIR}/src/Main.cpp)
target_link_libraries(Dexlin PRIVATE dexlin_app)
dexlin_warnings(Dexlin)
