# The program in a window against the simulated Halvex II XL.
dexlin_add_app_window_test(app_halvex2_window_test
  SOURCES HalvexIIWindowTest.cpp AppTestSupport.h ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup
  SANITIZE asan)
