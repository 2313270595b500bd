#pragma once

#include "check_report.h"
#include "link/sensor_link.h"
#include "os/port_facts.h"
#include "sensor/sensor_id.h"

#include <functional>
#include <string>

// Checks a port for the interface board step by step, and stops at the first
// step that makes the rest meaningless:
//   port       what the name leads to; that it opens, or why not;
//   adapter    how long a line call takes and how late CTS shows a change;
//   board      the data line comes back through CTS; the bus is idle high;
//   converter  which addresses of the family (0x68 to 0x6F) answer, and
//              that the configuration reads back from one of them;
//   channels   a reading of each channel of each converter that answers;
//   readings   ten of the sensor `reading` (by default 0x68 channel 1),
//              their spread, how long one takes.
// `facts` is what the system says of the port (DescribePort). The port is
// closed again at the end. On a slow adapter this takes some seconds: it
// runs where the link runs, never on the window's thread. `wanted`, where
// given, is asked before each step and each reading; once it says no, the
// check ends there, and the report has the steps done so far.
TCheckReport CheckBoard(TSensorLink& link, const std::string& portName, const TPortFacts& facts,
                        const std::function<bool()>& wanted = {}, const TSensorPick& reading = {});
