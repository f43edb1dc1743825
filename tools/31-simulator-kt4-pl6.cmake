# The simulated KT4 and PL6 families, in the simulator library.
target_sources(dexlin_device_sim PRIVATE
  simulator/src/KT4Profile.cpp
  simulator/src/PL6Profile.cpp)
