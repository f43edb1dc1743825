# A KT4 or PL6 bank backup cancelled halfway: its partial file loads as a bank, goes into
# another bank each preset to its own place, and a backup of that bank holds it; a cut
# KT4 all-banks file's warning counts its presets.
dexlin_add_app_window_test(app_partial_banks_window_test
  SOURCES PartialBanksWindowTest.cpp BackupSteps.h ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
