# The simulated meter: a library for the end-to-end tests and the benchmarks, and a program for
# trying the service program by hand. Included by tests/ and bench/, whichever comes first.
if(NOT TARGET sim)
  file(GLOB sim_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
  list(FILTER sim_srcs EXCLUDE REGEX ".*/meter_sim_main\\.cpp$")
  add_library(sim STATIC ${sim_srcs})
  target_include_directories(sim PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(sim PUBLIC Threads::Threads util)
  add_executable(meter-sim ${CMAKE_CURRENT_LIST_DIR}/meter_sim_main.cpp)
  target_link_libraries(meter-sim PRIVATE sim)
endif()
