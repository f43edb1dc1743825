# Ctrl+C and SIGTERM end the program through its quit path.
target_sources(dexlin_app_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src/QuitSignals.cpp)
