// What the catalog does alike on every system; listing, opening and judging ports are in the
// per-system files.
#include "PortCatalog.h"

PortCatalog::PortCatalog(std::string listingRoot, std::string devRoot, std::vector<std::string> lockDirectories)
    : listingRoot_(std::move(listingRoot)), devRoot_(std::move(devRoot)), lockDirectories_(std::move(lockDirectories)) {}

const std::vector<CatalogPort>& PortCatalog::ports() {
  std::call_once(builtOnce_, [this] { build(); });
  return ports_;
}

std::optional<std::string> PortCatalog::devicePathFor(std::string_view portName) {
  if (auto port = portFor(portName)) return port->devicePath;
  return std::nullopt;
}

void PortCatalog::denyAccessTo(const std::string& devicePath) { accessDenied_.insert(devicePath); }

bool PortCatalog::built() const {
  std::lock_guard lock(builtMutex_);
  return built_;
}
