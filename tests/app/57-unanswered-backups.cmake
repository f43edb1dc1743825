# A backup dialog built from what the unit has said: shown before the unit answered it
# starts nothing, follows the answers when they come, and the backup asks for all it has.
dexlin_add_app_window_test(app_unanswered_backups_window_test
  SOURCES UnansweredBackupsWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
