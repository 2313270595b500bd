// The port box's list as the user sees it: the designed names, then the
// ports present, found again each time the list drops down.
#include "form_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef _WIN32
#include "os/win32_port_list.h"
#else
#include "../os/fake_sysfs.h"
#include "os/posix_port_list.h"
#endif

namespace {

QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

QStringList Designed()
{
    QStringList names;
    for (int n = 1; n <= 10; ++n)
        names << QStringLiteral("COM%1").arg(n);
    return names;
}

TEST(PortBoxList, ShowsThePortsPresentAfterTheDesignedNamesAndFindsThemAgainOnEachDropDown)
{
    TFormFixture fixture;
    TPortBox& box = *fixture.Form.cbPort;
    EXPECT_EQ(Items(box), Designed()) << "no port present";
    EXPECT_EQ(box.currentText(), "COM1");

    const std::string byId = "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_0001-if00-port0";
    fixture.Ports = {{"ttyUSB0", "Silicon Labs CP2102N (10c4:ea60)\n" + byId}};
    fixture.Form.show();
    box.showPopup();
    EXPECT_EQ(Items(box), Designed() << "ttyUSB0");
    EXPECT_EQ(box.itemData(10, Qt::ToolTipRole).toString().toStdString(),
              "Silicon Labs CP2102N (10c4:ea60)\n" + byId);
    EXPECT_EQ(box.currentText(), "COM1") << "the text stays";

    // The list is as wide as its longest entry; the box keeps its width.
    EXPECT_EQ(box.width(), 77);
    EXPECT_GE(box.view()->width(), box.view()->fontMetrics().horizontalAdvance("ttyUSB0"));
    box.hidePopup();

    // The adapter pulled out, another plugged in; the chosen text survives.
    box.setCurrentIndex(10);
    fixture.Ports = {{"ttyACM0", ""}};
    box.showPopup();
    box.hidePopup();
    EXPECT_EQ(Items(box), Designed() << "ttyACM0");
    EXPECT_EQ(box.currentText(), "ttyUSB0");
    EXPECT_TRUE(box.itemData(10, Qt::ToolTipRole).isNull());
}

TEST(PortBoxList, AWideNameWidensTheListButNotTheBox)
{
    TFormFixture fixture;
    TPortBox& box = *fixture.Form.cbPort;
    const QString wide = QStringLiteral("ttyUSB0-with-a-long-name-from-a-udev-rule");
    fixture.Ports = {{wide.toStdString(), ""}};
    fixture.Form.show();
    box.showPopup();
    const int needed = box.view()->fontMetrics().horizontalAdvance(wide);
    EXPECT_GT(box.view()->width(), needed) << "the whole name fits";
    EXPECT_EQ(box.width(), 77);
    box.hidePopup();
}

#ifdef _WIN32
// On Windows the list comes from the registry key every serial driver writes.
TEST(PortBoxList, RegistryPortsJoinTheDesignedNamesOnce)
{
    TFormFixture fixture;
    fixture.Ports = ListComPorts({{"\\Device\\VCP0", "COM12"}, {"\\Device\\Serial0", "COM3"}});
    fixture.Form.cbPort->RefreshPorts();
    EXPECT_EQ(Items(*fixture.Form.cbPort), Designed() << "COM12");
    EXPECT_EQ(fixture.Form.cbPort->itemData(2, Qt::ToolTipRole).toString(), "\\Device\\Serial0");
    EXPECT_EQ(fixture.Form.cbPort->itemData(10, Qt::ToolTipRole).toString(), "\\Device\\VCP0");
}
#else
// The window on a fake sysfs tree: what the enumerator finds is what the list shows.
TEST(PortBoxList, ListsThePortsOfAFakeMachine)
{
    TFakeSysfs sys;
    sys.AddDevice("tty", "ttyS0", 4, 64, "pnp0/00:04");
    sys.AddDevice("tty", "ttyS1", 4, 65, "platform/serial8250");
    sys.AddDevice("tty", "tty1", 4, 1, "");
    const std::filesystem::path hardware = sys.AddDevice("tty", "ttyACM0", 166, 0, "pci0000:00/usb1/1-1/1-1:1.0");
    TFakeSysfs::Write(hardware.parent_path() / "idVendor", "2341");
    TFakeSysfs::Write(hardware.parent_path() / "idProduct", "0043");
    TFakeSysfs::Write(hardware.parent_path() / "product", "Arduino Uno");

    TScriptedTicks ticks = TScriptedTicks::Calibrating(1);
    TSimBoard board(std::ref(ticks));
    TDialogLog dialogs;
    QTemporaryDir folder;
    TForm1 form(board, dialogs, [&sys] { return ListSerialPorts(sys.Root(), sys.Root() / "dev"); },
                folder.filePath("readings.sqlite"));
    EXPECT_EQ(Items(*form.cbPort), Designed() << "ttyACM0" << "ttyS0");
    EXPECT_EQ(form.cbPort->itemData(10, Qt::ToolTipRole).toString(), "Arduino Uno (2341:0043)");
}
#endif

}  // namespace
