#include "tests/support/NoPorts.h"

#include "tools/PreparedPortTree.h"

std::shared_ptr<PortCatalog> catalogWithoutPorts() {
  // The tree's folder stays for the run: the catalog reads it when it first lists.
  static const PreparedPortTree noPorts{{}};
  return noPorts.catalog();
}
