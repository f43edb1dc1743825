# The simulated KT4 and PL6 families.
dexlin_add_test(tools_kt4_pl6_profile_tests
  SOURCES KT4PL6ProfileTest.cpp
  LIBS dexlin_device_sim)
