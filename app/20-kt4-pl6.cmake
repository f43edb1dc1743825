# The PL6 and KT4 families with their backup dialogs, registered by the main window.
target_link_libraries(dexlin_app PUBLIC dexlin_device_pl6 dexlin_panels_pl6 dexlin_device_kt4 dexlin_panels_kt4)
