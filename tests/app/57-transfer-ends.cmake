# A transfer ended by a close, a signal or a cancel says what happened and writes nothing
# more: no "complete" for a cut send, nothing to the device after the click, a word on the
# firmware the device still programs, a partial backup the program sends back.
dexlin_add_app_window_test(app_transfer_ends_window_test
  SOURCES TransferEndsWindowTest.cpp BackupSteps.h ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
