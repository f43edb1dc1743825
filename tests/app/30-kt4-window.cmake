# The KT4 in a real window against its simulated device.
dexlin_add_app_window_test(app_kt4_window_test
  SOURCES KT4WindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
