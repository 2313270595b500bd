#pragma once

class TSerialServices;

// Starts the window framework, creates the thermometer window on the given
// serial services and runs until the window is closed. Errors that escape are
// shown in the error box; the result is 0 on every path.
int RunApplication(int& argc, char** argv, TSerialServices& services);
