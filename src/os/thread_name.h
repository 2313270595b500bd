#pragma once

// Names the calling thread for the system's tools (top -H, ps -L, a
// debugger, the Windows debugger); at most 15 characters are kept.
void NameThisThread(const char* name);
