# Windows x64 builds (MinGW-w64 cross-compilation, the "windows" preset with
# cmake/WindowsToolchain.cmake). Included from the top CMakeLists right after
# JUCE is found, before any target is defined.

# Every executable and DLL links the GCC and MinGW runtimes statically: a
# plug-in cannot rely on MinGW's runtime DLLs sitting beside the host's
# program. It also makes Debian's JUCE's bare `z` pick libz.a rather than
# the import library, which would clash with the static zlib libpng needs.
add_link_options(-static)

# GCC on Windows keeps the stack only 16-byte aligned, yet may spill AVX
# registers to it with aligned moves (GCC bug 54412), which fault: the
# assembler turns every aligned vector move into an unaligned one, which
# costs nothing on aligned data.
add_compile_options(-Wa,-muse-unaligned-vector-move)

# Debian's JUCE is packaged without its bundled zlib, libpng and libjpeg, so
# a Windows build links static Windows builds of them (scripts/setup-windows
# makes libpng and libjpeg from Debian's sources; zlib is Debian's
# libz-mingw-w64-dev).
find_path(TV_WINDOWS_PNG_INCLUDE png.h PATHS "${TV_WINDOWS_LIBS}/include" NO_DEFAULT_PATH)
find_library(TV_WINDOWS_PNG NAMES png16 png PATHS "${TV_WINDOWS_LIBS}/lib" NO_DEFAULT_PATH)
find_library(TV_WINDOWS_JPEG NAMES jpeg PATHS "${TV_WINDOWS_LIBS}/lib" NO_DEFAULT_PATH)
find_library(TV_WINDOWS_ZLIB NAMES libz.a)
if(NOT TV_WINDOWS_PNG_INCLUDE OR NOT TV_WINDOWS_PNG OR NOT TV_WINDOWS_JPEG OR NOT TV_WINDOWS_ZLIB)
  message(FATAL_ERROR "Static Windows libpng, libjpeg or zlib not found in ${TV_WINDOWS_LIBS}: run ./scripts/setup-windows")
endif()

# JUCE's CMake support names the image and network libraries its modules
# need juce::pkgconfig_JUCE_IMG_LINUX_DEPS and juce::pkgconfig_JUCE_CURL_LINUX_DEPS
# and defines them on Linux only. On Windows the same names stand for the
# Windows libraries, so every target keeps linking them by one name: the
# image codecs above, and nothing for the network (JUCE uses WinINet there,
# which juce_core links itself).
if(NOT TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
  add_library(juce::pkgconfig_JUCE_IMG_LINUX_DEPS INTERFACE IMPORTED)
  set_target_properties(juce::pkgconfig_JUCE_IMG_LINUX_DEPS PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${TV_WINDOWS_PNG_INCLUDE}"
    INTERFACE_LINK_LIBRARIES "${TV_WINDOWS_PNG};${TV_WINDOWS_JPEG};${TV_WINDOWS_ZLIB}")
endif()
if(NOT TARGET juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
  add_library(juce::pkgconfig_JUCE_CURL_LINUX_DEPS INTERFACE IMPORTED)
endif()
