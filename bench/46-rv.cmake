# The RV2 over a pseudo-terminal paced at 9600 baud: a bank send and a full backup, as a
# ratio to the wire time of their bytes.
dexlin_add_benchmark(bench_rv
  SOURCES RVBench.cpp
  LIBS dexlin_device_rv dexlin_comm_runtime dexlin_device_sim
    dexlin_app dexlin_simulated_setup dexlin_ui_test_support)
