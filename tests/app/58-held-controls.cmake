# The controls follow what the program does, against the simulated devices: nothing starts
# while the device programs its firmware, and the port buttons name the port open after a
# replug, whatever the order of the checks.
dexlin_add_app_window_test(app_held_controls_window_test
  SOURCES HeldControlsWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
