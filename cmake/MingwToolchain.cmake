# Shared part of the mingw-w64 toolchain files: the including file sets MINGW_TRIPLET and
# MINGW_PROCESSOR. Posix-thread compilers (std::thread, std::mutex) and a static runtime, so the
# .exe imports only system DLLs. Tests run under Wine when it can run this architecture.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MINGW_PROCESSOR})

set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Wine's own loaders, called directly: the `wine` wrapper adds hints on stderr.
if(EXISTS ${MINGW_WINE_LOADER})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MINGW_WINE_LOADER})
endif()
