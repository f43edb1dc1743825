# A device unplugged in the middle of a backup or a send, in the real window against the
# simulated devices of several families.
dexlin_add_app_window_test(app_lost_device_window_test
  SOURCES LostDeviceWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
