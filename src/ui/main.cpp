#include "application.h"
#include "os/native_services.h"

int main(int argc, char** argv)
{
    TNativeServices services;
    return RunApplication(argc, argv, services);
}
