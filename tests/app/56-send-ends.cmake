# Every send ends by saying what happened, against the simulated devices: cab banks with
# empty slots restored, empty cabs and unsendable files told, an unconvertible preset, a
# refusal and a silence mid-send, and the controls held during the firmware's wait.
dexlin_add_app_window_test(app_send_ends_window_test
  SOURCES SendEndsWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
