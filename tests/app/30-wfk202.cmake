# The WFK-202 in the real program against the simulated foot controller.
dexlin_add_app_window_test(app_wfk202_window_test
  SOURCES WFK202WindowTest.cpp AppTestSupport.h ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup
  SANITIZE asan)
