#pragma once

#include "os/port_facts.h"
#include "sim_board.h"

#include <string>

// The kinds of serial port a board is reached through, for the demos and
// their tests:
//   "port"          a port on the motherboard: line calls take no time;
//   "usb"           a USB-serial adapter with live CTS (FTDI, CP210x): 1 ms a call;
//   "usb-fast"      one with live CTS on a quick host: 0.2 ms a call;
//   "usb-late-cts"  one whose CTS is a late copy (CH340, PL2303): 1 ms a call,
//                   CTS 4 ms late;
//   "usb-polled-cts" one whose CTS the host fetches every 8 ms, so its lag
//                   varies from nothing to 8 ms: 0.2 ms a call;
//   "cdc-acm"       a CDC-ACM adapter, which reports CTS always on;
//   "no-board"      a port with nothing on it: CTS always off.
// Returns false, changing nothing, for any other name.
bool UseAdapter(const std::string& name, TSimBoard& board);

// What the board check is told of the demos' port: a serial device, with the
// adapter's name where a driver's would be ("simulated usb_late_cts").
TPortFacts SimulatedPortFacts(const std::string& adapter);
