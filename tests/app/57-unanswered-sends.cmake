# A send built from what the unit has said: cab IRs and cab banks of every family that
# rebuilds them wait for the unit's answers and go as it takes them; a KT4 partial bank
# woken in its dialog is told by the presets sent.
dexlin_add_app_window_test(app_unanswered_sends_window_test
  SOURCES UnansweredSendsWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h
  LIBS dexlin_simulated_setup)
