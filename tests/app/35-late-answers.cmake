# Backups whose device answers late or pauses inside its answer, past the request's time-out.
dexlin_add_app_window_test(app_late_answer_test
  SOURCES LateAnswerWindowTest.cpp ProgramWindowFixture.h SimulatedWindowFixture.h BackupSteps.h
  LIBS dexlin_simulated_setup)
