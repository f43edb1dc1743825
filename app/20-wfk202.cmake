# The WFK-202 family with its dump recorder, registered by the main window.
target_link_libraries(dexlin_app PUBLIC dexlin_device_wfk202 dexlin_panels_wfk202)
