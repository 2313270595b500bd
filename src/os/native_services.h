#pragma once

// The operating system's own serial services for the platform being built.
#ifdef _WIN32
#include "win32_services.h"
using TNativeServices = TWin32Services;
#else
#include "posix_services.h"
using TNativeServices = TPosixServices;
#endif
