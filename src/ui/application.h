#pragma once

#include "port_box.h"
#include "unit1.h"

class TSerialServices;

// Starts the window framework, creates the thermometer window on the given
// serial services, with the port list from `listPorts` and what the board
// check is told of a port from `describePort`, and runs until the
// window is closed. The readings are kept in the store called `storeName`
// (see StoreFilePath). Errors that escape are shown in the error box; the result
// is 0 on every path but two, which give 1: no display to show the window on
// (said in one line on standard error, before Qt starts), and a trace asked
// for by THERMO_TRACE that cannot be written (shown in the error box before
// the window).
int RunApplication(int& argc, char** argv, TSerialServices& services, TPortBox::TPortLister listPorts,
                   TForm1::TPortDescriber describePort, const QString& storeName);
