#include "application.h"
#include "os/native_services.h"
#include "os/port_list.h"

int main(int argc, char** argv)
{
    TNativeServices services;
    return RunApplication(argc, argv, services, [] { return ListSerialPorts(); });
}
