#pragma once
// A port catalog that lists no port at all, whatever the machine has.

#include <memory>

#include "serial/PortCatalog.h"

std::shared_ptr<PortCatalog> catalogWithoutPorts();
