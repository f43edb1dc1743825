# How a firmware send ends, told as the device lives it: the programming unit is never told
# to reboot, a close says what the unit holds, the boxes after an auxiliary image come in
# order, and a quit in Cancel's tick still takes the KT4 out of its transfer mode.
dexlin_add_app_window_test(app_firmware_ends_window_test
  SOURCES FirmwareEndsWindowTest.cpp FirmwareEndsFixture.h ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)

# The time of day the screen gives for the end of a wait.
dexlin_add_test(app_wall_clock_test
  SOURCES WallClockTest.cpp
  LIBS dexlin_app_platform)

# While the unit programs a file's first image past the program's wait: the close question and
# the closing box hold back what the unit's answer would start, boxes made wrong are closed
# wherever they were shown, and a send after the hold's end or a cut resumed send says what is true.
dexlin_add_app_window_test(app_programming_hold_window_test
  SOURCES ProgrammingHoldWindowTest.cpp BackupSteps.h FirmwareEndsFixture.h ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
