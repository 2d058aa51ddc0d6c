# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which gives
# std::thread and std::mutex). Use: cmake -S . -B build-windows -G Ninja
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUELMO_ALVO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUELMO_ALVO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELMO_ALVO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELMO_ALVO_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QUELMO_ALVO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
