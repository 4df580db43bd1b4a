/*
 * Builds a throwaway directory tree in the system temp folder that imitates a sysfs root, a dev
 * root and a lock folder, and removes all of it on destruction. The constructor lays out one entry
 * per terminal. plugIn and unplug add or drop entries later. catalog hands out a PortCatalog over
 * the sys, dev and lock paths, all of which hang off root_.
 */
#include "PreparedPortTree.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "serial/PortCatalog.h"

namespace fs = std::filesystem;

PreparedPortTree::PreparedPortTree(const std::vector<std::string>& terminalPaths,
                                   const std::optional<BridgeLook>& bridge) {
  std::string pattern = (fs::temp_directory_path() / "tarvenmolix-ports-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the real folder name; on
  // failure nothing has been created.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary port tree");
  root_ = pattern;
  fs::create_directories(root_ + "/dev");
  fs::create_directories(root_ + "/lock");
  for (std::size_t i = 0; i < terminalPaths.size(); ++i) {
    // Entries are numbered by position: the third terminal path becomes ttyUSB2.
    const std::string entry = "ttyUSB" + std::to_string(i);
    const std::string device = root_ + "/sys/" + entry + "/device";
    fs::create_directories(device);
    fs::create_symlink(terminalPaths[i], root_ + "/dev/" + entry);
    if (!bridge) continue;
    fs::create_directories(root_ + "/drivers/" + bridge->driver);
    fs::create_directory_symlink(root_ + "/drivers/" + bridge->driver, device + "/driver");
    // Written only when a latency is given; an empty optional leaves the attribute absent.
    if (bridge->latencyTimerMs) std::ofstream(device + "/latency_timer") << *bridge->latencyTimerMs << "\n";
  }
  // Ensures sys exists even with no terminals, since otherwise only the loop creates it.
  fs::create_directories(root_ + "/sys");
}

PreparedPortTree::~PreparedPortTree() noexcept {
  std::error_code ignored;
  // Errors are discarded so the noexcept destructor never throws.
  fs::remove_all(root_, ignored);
}

void PreparedPortTree::plugIn(const std::string& entry, const std::string& terminalPath) {
  fs::create_symlink(terminalPath, root_ + "/dev/" + entry);
  // Made aside and moved in whole, so that whoever sees the entry appear sees its `device` too.
  fs::create_directories(root_ + "/staging/" + entry + "/device");
  fs::rename(root_ + "/staging/" + entry, root_ + "/sys/" + entry);
}

void PreparedPortTree::unplug(const std::string& entry) {
  std::error_code ignored;
  fs::remove(root_ + "/dev/" + entry, ignored);
  // Missing entries are ignored, so unplugging twice does nothing more.
  fs::remove_all(root_ + "/sys/" + entry, ignored);
}

std::shared_ptr<PortCatalog> PreparedPortTree::catalog() const {
  return std::make_shared<PortCatalog>(root_ + "/sys", root_ + "/dev", std::vector<std::string>{root_ + "/lock"});
}
