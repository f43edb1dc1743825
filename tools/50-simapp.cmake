# The real program against an in-process simulated device of a chosen family: the setup
# (a library the window tests share) and the program itself, a test fixture.
add_library(dexlin_simulated_setup STATIC simapp/src/SimulatedSetup.cpp)
target_include_directories(dexlin_simulated_setup PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/simapp/include)
target_link_libraries(dexlin_simulated_setup PUBLIC dexlin_device_sim dexlin_app)
dexlin_warnings(dexlin_simulated_setup)

add_executable(dexlin_simulated_app simapp/SimulatedAppMain.cpp)
target_link_libraries(dexlin_simulated_app PRIVATE dexlin_simulated_setup)
dexlin_warnings(dexlin_simulated_app)
