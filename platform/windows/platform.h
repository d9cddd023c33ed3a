// The Windows operations the system uses come from Windows itself.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The driver's calling convention.
#define DRIVER_CALL __stdcall
// Marks a name that a DLL exports.
#define DLL_EXPORT __declspec(dllexport)
