# The main dialog's device registry, device and port menus, and the ports it opens.
target_sources(dexlin_app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src/DexlinDialogPorts.cpp)
