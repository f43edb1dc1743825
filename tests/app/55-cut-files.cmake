# Cut and damaged files refused at load for the KT4, the Halvex III and the RV2 over its
# serial line, in the real window against their simulated devices.
dexlin_add_app_window_test(app_cut_files_window_test
  SOURCES CutFilesWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
