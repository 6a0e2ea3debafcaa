# Cross build for 32-bit Windows with mingw-w64. Its programs cannot run on this 64-bit-only
# kernel, so its tests are built, not run.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
