#pragma once
// What Windows' device tree says of a USB serial adapter, read from its plain texts: the USB
// device's instance ID ("USB\VID_0403&PID_6001\A5069RR4": vendor, product and, when the device
// has one, its serial number; an ID the system made up for a device without one holds '&') and its
// location path ("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)#USB(1)": the root hub and the ports down
// to the device, told as "1-4.1" like the Linux name of a place on the bus). Pure text, so the
// rules are tested on both systems.

#include <optional>
#include <string>
#include <string_view>

#include "serial/PortAdapter.h"

// Whether the instance ID names a whole USB device (not one interface of a composite device).
bool isUsbDeviceInstance(std::string_view instanceId);

// Vendor, product and serial number from a USB device's instance ID; nullopt for any other ID.
std::optional<PortAdapter> adapterFromInstanceId(std::string_view instanceId);

// "1-4.1" from a location path, "" when the path holds no USB root hub.
std::string usbPathFromLocationPath(std::string_view locationPath);
