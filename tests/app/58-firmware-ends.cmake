# How a firmware send ends, told as the device lives it: the programming unit is never told
# to reboot, a close says what the unit holds, the boxes after an auxiliary image come in
# order, and a quit in Cancel's tick still takes the KT4 out of its transfer mode.
dexlin_add_app_window_test(app_firmware_ends_window_test
  SOURCES FirmwareEndsWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)

# The time of day the screen gives for the end of a wait.
dexlin_add_test(app_wall_clock_test
  SOURCES WallClockTest.cpp
  LIBS dexlin_app_platform)
