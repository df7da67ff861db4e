# Windows 32-bit x86, cross-compiled with MinGW-w64; programs run under 32-bit wine.
set(RTL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
