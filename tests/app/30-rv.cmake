# The RV2 (over a paced serial line) and the RV7 in the real window against their
# simulated devices.
dexlin_add_app_window_test(app_rv_window_test
  SOURCES RVWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup
  SANITIZE asan)
