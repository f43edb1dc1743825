# The loopback stand-in for the maker's web site, started by the update tests.
add_executable(dexlin_feedserver feedserver/FeedServer.cpp)
target_link_libraries(dexlin_feedserver PRIVATE Threads::Threads)
dexlin_warnings(dexlin_feedserver)
