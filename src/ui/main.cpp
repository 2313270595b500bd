/*
 * Runs the application on the native serial services and port lookups, with readings.sqlite as its
 * file name, and returns its result.
 */
#include "application.h"
#include "os/native_services.h"
#include "os/port_facts.h"
#include "os/port_list.h"

int main(int argc, char** argv)
{
    TNativeServices services;
    return RunApplication(argc, argv, services, [] { return ListSerialPorts(); },
                          [](const std::string& portName) { return DescribePort(portName); },
                          QStringLiteral("readings.sqlite"));
}
