# The reader's containment on POSIX hosts (a child process per conversion): brimvale_contained.
if(NOT WIN32 AND NOT TARGET brimvale_contained)
  add_library(brimvale_contained STATIC ${CMAKE_CURRENT_LIST_DIR}/contained_run_posix.cpp)
  target_link_libraries(brimvale_contained PUBLIC brimvale_core)
endif()
