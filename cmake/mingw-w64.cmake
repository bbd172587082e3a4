# Cross-compiles kolvard for 64-bit Windows with Debian's mingw-w64 (the
# g++-mingw-w64-x86-64 package); the tests then run under wine:
#   cmake -S . -B build-win --toolchain cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model: GoogleTest needs std::mutex, which the win32 model
# of GCC 12 lacks; the programs start no thread, and -static takes the thread
# library into each .exe.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The .exe files carry their C and C++ runtimes, so each runs alone.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Build-time tools (acsgen) and the tests run through wine.
find_program(KOLVARD_WINE NAMES wine wine64)
if(KOLVARD_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KOLVARD_WINE})
endif()
