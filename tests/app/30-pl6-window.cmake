# The PL6 in a real window against its simulated device.
dexlin_add_app_window_test(app_pl6_window_test
  SOURCES PL6WindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
