#pragma once

// <windows.h> as the test tools use it: without the min and max macros and
// without the rarely used parts. Include it only from sources that do not
// mix Windows names with JUCE's.

#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #include <windows.h>
#endif
