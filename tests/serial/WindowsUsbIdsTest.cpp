// The adapter behind a Windows COM port, from the texts of the system's device tree.

#include <gtest/gtest.h>

#include "serial/WindowsUsbIds.h"

namespace {

struct InstanceCase {
  const char* instanceId;
  bool adapter;
  std::uint16_t vendor;
  std::uint16_t product;
  const char* serialNumber;
};

const InstanceCase kInstances[] = {
    {"USB\\VID_0403&PID_6001\\A5069RR4", true, 0x0403, 0x6001, "A5069RR4"},
    // A device without a serial number: the system's own instance number is no serial number.
    {"USB\\VID_1A86&PID_7523\\5&2A3B4C5D&0&4", true, 0x1a86, 0x7523, ""},
    {"usb\\vid_10c4&pid_ea60\\0001", true, 0x10c4, 0xea60, "0001"},
    // One interface of a composite device, the FTDI bus device and a plain UART are not the adapter.
    {"USB\\VID_0403&PID_6010&MI_00\\6&1234&0&0000", false, 0, 0, ""},
    {"FTDIBUS\\VID_0403+PID_6001+A5069RRA\\0000", false, 0, 0, ""},
    {"ACPI\\PNP0501\\1", false, 0, 0, ""},
    {"USB\\VID_04X3&PID_6001\\A5069RR4", false, 0, 0, ""},
    {"USB\\VID_0403", false, 0, 0, ""},
    {"", false, 0, 0, ""},
};

TEST(WindowsUsbIds, AdapterFromTheUsbDevicesInstanceId) {
  for (const InstanceCase& c : kInstances) {
    SCOPED_TRACE(c.instanceId);
    const std::optional<PortAdapter> adapter = adapterFromInstanceId(c.instanceId);
    ASSERT_EQ(adapter.has_value(), c.adapter);
    if (!adapter) continue;
    EXPECT_EQ(adapter->vendor, c.vendor);
    EXPECT_EQ(adapter->product, c.product);
    EXPECT_EQ(adapter->serialNumber, c.serialNumber);
  }
}

TEST(WindowsUsbIds, PlaceOnTheBusFromTheLocationPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)", "1-4"},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)#USB(1)", "1-4.1"},
      {"PCIROOT(0)#PCI(1D00)#USBROOT(1)#USB(1)#USB(3)#USB(2)", "2-1.3.2"},
      // A location with no USB root hub, a root hub alone, and what is not a location.
      {"ACPI(_SB_)#ACPI(PCI0)#ACPI(UAR1)", ""},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)", ""},
      {"USB(4)", ""},
      {"PCIROOT(0)#USBROOT(x)#USB(4)", ""},
      {"", ""},
  };
  for (const auto& [location, path] : cases) EXPECT_EQ(usbPathFromLocationPath(location), path) << location;
}

}  // namespace
