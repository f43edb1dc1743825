#pragma once
// The Windows calls the serial code makes; elsewhere a stand-in of our own supplies them.

#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <setupapi.h>
#else
 #include "windows_standin.h"
#endif
