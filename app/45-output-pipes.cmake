# A write to an output nobody reads fails instead of ending the program.
target_sources(dexlin_app_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src/OutputPipes.cpp)
