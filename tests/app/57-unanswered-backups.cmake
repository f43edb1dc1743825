# A backup dialog built from what the unit has said: shown before the unit answered it
# starts nothing, follows the answers when they come, and the backup asks for all it has.
# The Halvex III row backs up a whole Mark II (1,024 presets, each asked and answered): about
# 2 minutes under the address checker in a full run, and past 5 beside the other long tests
# on a loaded machine. Its limit is a bound against a hang only.
dexlin_add_app_window_test(app_unanswered_backups_window_test
  SOURCES UnansweredBackupsWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup
  TIMEOUT 1800)
