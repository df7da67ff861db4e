# Windows, cross-compiled with MinGW-w64's posix-thread compilers (the ones with std::thread);
# programs run under wine. Included by windows-x64.cmake and windows-x86.cmake, which name the
# compilers' prefix (RTL_MINGW_TRIPLE) and the processor. Linked statically, so that a program
# needs no DLL of the compiler's beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${RTL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RTL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/${RTL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
