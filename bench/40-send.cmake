# The send path against the simulated device: acknowledged messages per second over
# virtual MIDI and a pseudo-terminal, and the idle cost of the communication threads.
dexlin_add_benchmark(bench_send
  SOURCES SendBench.cpp
  LIBS dexlin_comm_runtime dexlin_device_sim)
