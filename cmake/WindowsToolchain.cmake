# Cross-compiling for Windows x64 with Debian's MinGW-w64 (posix threads,
# which std::thread and JUCE need). Used by the "windows" preset and by
# scripts/setup-windows for the image libraries it builds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Static Windows libpng and libjpeg, built by scripts/setup-windows.
if(NOT DEFINED TV_WINDOWS_LIBS)
  if(DEFINED ENV{TV_WINDOWS_LIBS})
    set(TV_WINDOWS_LIBS "$ENV{TV_WINDOWS_LIBS}")
  else()
    get_filename_component(TV_WINDOWS_LIBS "${CMAKE_CURRENT_LIST_DIR}/../build-windows-libs" ABSOLUTE)
  endif()
endif()
set(TV_WINDOWS_LIBS "${TV_WINDOWS_LIBS}" CACHE PATH "Static Windows libpng and libjpeg (scripts/setup-windows)")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${TV_WINDOWS_LIBS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian's JUCE config sits in the build machine's multiarch folder; its
# juceaide is a Linux program and runs here, as it should.
list(FIND CMAKE_PREFIX_PATH /usr/lib/x86_64-linux-gnu/cmake tv_juce_prefix_index)
if(tv_juce_prefix_index EQUAL -1)
  list(APPEND CMAKE_PREFIX_PATH /usr/lib/x86_64-linux-gnu/cmake)
endif()

# Test programs run under wine (the test stage gives it a private prefix).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
