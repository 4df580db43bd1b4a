/*
 * Gives a catalog reading ports from its own device-map registry path.
 */
#include "tests/support/NoPorts.h"

std::shared_ptr<PortCatalog> catalogWithoutPorts() {
  return std::make_shared<PortCatalog>("HARDWARE\\DEVICEMAP\\NoSerialPortsHere");
}
