// The Windows calls of the platform layer, through a table that the tests fill with fakes to
// give the platform's answers that a real console, file or pipe would give.
#pragma once

#include <windows.h>

struct WindowsCalls {
    decltype(&::ReadFile) readFile;
    decltype(&::WriteFile) writeFile;
    decltype(&::GetLastError) getLastError;
    decltype(&::GetConsoleMode) getConsoleMode;
    decltype(&::GetConsoleOutputCP) getConsoleOutputCP;
    decltype(&::HeapAlloc) heapAlloc;
};

// Made on first use, so that a test may replace an entry before the program runs.
WindowsCalls& Calls();
