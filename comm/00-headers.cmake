# Headers every part of the module shares (e.g. the unit suffix table); each comm
# target links this publicly.
add_library(dexlin_comm_headers INTERFACE)
target_include_directories(dexlin_comm_headers INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
