// Windows names every device by an instance id: "USB\VID_0403&PID_6001\A50285BI" for a
// USB device with a serial number, "USB\VID_2341&PID_8036&MI_00\6&1A2B3C4D&0&0000" for one
// interface of a composite device, "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000" for a port
// of FTDI's own driver. From the ids of a COM port's device and of the devices above it
// this makes the adapter identity in the form the Linux side uses: vendor and product id,
// serial number and interface, "0403:6001:A50285BI:00".
#pragma once

#include <QString>
#include <QStringList>

// `chain`: the port's own device first, then its parent, its parent's parent, ...
// Empty when no USB device is among them (a built-in port, a virtual one).
QString AdapterIdentityFromInstanceIds(const QStringList& chain);
