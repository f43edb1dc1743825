# The simulated WFK-202: never answers, and sends its dump of its own accord.
target_sources(dexlin_device_sim PRIVATE ${CMAKE_CURRENT_LIST_DIR}/simulator/src/WFK202Profile.cpp)
