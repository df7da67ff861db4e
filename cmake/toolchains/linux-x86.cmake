# 32-bit x86 Linux, built on an x86-64 Linux machine with the host's GCC and -m32. The programs
# run natively, so this is not a cross build: valgrind and the end-to-end tests work as on x86-64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
# Without g++-multilib (which cannot sit beside the AArch64 cross compiler) /usr/include/asm is
# missing; the x86-64 folder holds the same kernel headers for both word sizes.
if(NOT EXISTS /usr/include/asm AND EXISTS /usr/include/x86_64-linux-gnu/asm)
  string(APPEND CMAKE_C_FLAGS_INIT " -idirafter /usr/include/x86_64-linux-gnu")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -idirafter /usr/include/x86_64-linux-gnu")
endif()
# Programs are position-dependent, as 32-bit x86 programs usually are: position-independent code
# there gives up one of the seven registers to address its data, which every function that reads
# a constant's address pays for. (The library itself stays position-independent.)
string(APPEND CMAKE_C_FLAGS_INIT " -fno-pie")
string(APPEND CMAKE_CXX_FLAGS_INIT " -fno-pie")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -no-pie")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(FIND_LIBRARY_USE_LIB64_PATHS OFF)
set_property(GLOBAL PROPERTY FIND_LIBRARY_USE_LIB64_PATHS OFF)
set_property(GLOBAL PROPERTY FIND_LIBRARY_USE_LIB32_PATHS ON)
