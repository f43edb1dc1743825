# Files the connected unit cannot take (kinds it does not take, more presets than it
# holds), refused at load in the real window against the simulated RV2, RV7 and Halvex III.
dexlin_add_app_window_test(app_refused_files_window_test
  SOURCES RefusedFilesWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
