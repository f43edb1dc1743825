# Backups of the families against a simulated device that falls silent or is cancelled.
dexlin_add_app_window_test(app_backup_faults_test
  SOURCES BackupFaultsWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h BackupSteps.h
  LIBS dexlin_simulated_setup)
