/*
 * Checks the mapping from port names, as a user types them, to POSIX device paths.
 */
#include "os/posix_device_path.h"

#include <gtest/gtest.h>

namespace {

// COM1 to COM256 in any letter case map to ttyS one lower, so COM10 is ttyS9. Other names get
// /dev/ in front, and absolute paths stay unchanged.
TEST(PosixDevicePath, MapsPortNamesToDevices)
{
    const struct {
        const char* Name;
        const char* Path;
    } cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM10", "/dev/ttyS9"},
        {"com3", "/dev/ttyS2"},
        {"CoM256", "/dev/ttyS255"},
        {"COM257", "/dev/COM257"},
        {"COM0", "/dev/COM0"},
        {"COM01", "/dev/COM01"},
        {"COM", "/dev/COM"},
        {"COM1 ", "/dev/COM1 "},  // nothing is trimmed
        {" COM1", "/dev/ COM1"},
        {"COM1x", "/dev/COM1x"},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"LPT1", "/dev/LPT1"},
        {"/dev/pts/4", "/dev/pts/4"},
        {"/tmp/x", "/tmp/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PosixDevicePath(c.Name), c.Path) << '"' << c.Name << '"';
}

}  // namespace
