# Part of one preset bank, as a cancelled bank backup keeps it, read and sent back by the
# KT4 and PL6 families.
target_sources(dexlin_devices_base PRIVATE
  src/PartialBanks.cpp)
