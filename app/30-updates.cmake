# The main dialog's update notices, built on the update services.
target_sources(dexlin_app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src/DexlinDialogUpdates.cpp)
target_link_libraries(dexlin_app PUBLIC dexlin_update dexlin_panels_firmware)
