# The KT4 in a real window against its simulated device. A whole unit's presets backed up,
# sent back and backed up again (three times 33,792 messages, each sent one answered) took
# about 3 minutes under the address checker on two cores with three test jobs each, but 11
# to 12 minutes with three jobs a core on six or eight cores, and once more than 15 beside
# a second such run. Its limit is a bound against a hang only.
dexlin_add_app_window_test(app_kt4_window_test
  SOURCES KT4WindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup
  TIMEOUT 1800)
