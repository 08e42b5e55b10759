// The adapter identity made from the instance ids Windows gives a COM port's device and
// the devices above it: the same form as on Linux, for the adapters hobbyists use.

#include "usb_instance_id.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace {

// One adapter case: the instance ids from the port's own device upward, and the expected
// vendor:product:serial:interface identity, which is empty when the chain names no USB adapter.
struct IdCase {
    const char* what;
    QStringList chain;
    QString identity;
};

// In the FTDI form the serial ends with a port letter: FT1234XYB gives serial FT1234XY and
// interface 01, while a trailing A gives 00. Hex ids come out in lower case, so 10C4 becomes 10c4.
// A composite interface takes its number from MI_02 and its serial, HIDPC, from the device above
// it.
TEST(UsbInstanceId, TheAdapterIsNamedByVendorProductSerialAndInterface) {
    const IdCase cases[] = {
        {"FTDI driver's port under its USB device",
         {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", "USB\\VID_0403&PID_6001\\A50285BI"},
         "0403:6001:A50285BI:00"},
        {"FTDI's second port when the device above is not found",
         {"FTDIBUS\\VID_0403+PID_6010+FT1234XYB\\0000"},
         "0403:6010:FT1234XY:01"},
        {"FTDI's port under a parent that is no USB device",
         {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", "HTREE\\ROOT\\0"},
         "0403:6001:A50285BI:00"},
        {"CP210x with a serial number", {"USB\\VID_10C4&PID_EA60\\0001"}, "10c4:ea60:0001:00"},
        {"CDC interface of a composite device",
         {"USB\\VID_2341&PID_8036&MI_02\\6&1A2B3C4D&0&0002", "USB\\VID_2341&PID_8036\\HIDPC"},
         "2341:8036:HIDPC:02"},
        {"CH340 without a serial number: Windows' made-up instance is no serial",
         {"USB\\VID_1A86&PID_7523\\5&2C3D4E5F&0&2"},
         "1a86:7523::00"},
        {"lower-case ids", {"usb\\vid_10c4&pid_ea60\\0001"}, "10c4:ea60:0001:00"},
        {"a composite interface whose device is not found", {"USB\\VID_2341&PID_8036&MI_00\\6&1A2B&0&0000"}, ""},
        {"built-in port", {"ACPI\\PNP0501\\0", "ACPI\\PNP0A08\\0"}, ""},
        {"virtual port", {"ROOT\\PORTS\\0000"}, ""},
        {"no ids", {}, ""},
    };
    // The case's description names the one that failed.
    for (const IdCase& c : cases) EXPECT_EQ(AdapterIdentityFromInstanceIds(c.chain), c.identity) << c.what;
}

}  // namespace
