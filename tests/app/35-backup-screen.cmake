# What the screen shows of a backup: the panel's opening click, retries, the end boxes.
dexlin_add_app_window_test(app_backup_screen_test
  SOURCES BackupScreenWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
