# What a backup keeps whatever ends it: unbuilt steps, same-second backups, a quit, a
# refused write, a signal to quit.
dexlin_add_app_window_test(app_backup_safety_test
  SOURCES BackupSafetyWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
