# The Halvex III in the real window against the simulated device, built from the shipped
# skin (its own program: pictures share the framework's image cache by name).
dexlin_add_app_window_test(app_halvex3_window_test
  SOURCES HalvexIIIWindowTest.cpp AppTestSupport.h ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup
  SANITIZE asan)
