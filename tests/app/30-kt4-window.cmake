# The KT4 in a real window against its simulated device. A whole unit's presets backed up,
# sent back and backed up again allow themselves 8 minutes (the send alone 4): under the
# address checker on a loaded machine that test has taken 270 s, too near the usual 300.
dexlin_add_app_window_test(app_kt4_window_test
  SOURCES KT4WindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup
  TIMEOUT 900)
