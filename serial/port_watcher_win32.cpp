// On Windows the window hears the system's device notices itself; no watcher thread here.

#include "PortWatcher.h"

struct PortWatcher::Impl {};

PortWatcher::PortWatcher(const std::string&, std::function<void()>) : impl_(std::make_unique<Impl>()) {}
PortWatcher::~PortWatcher() noexcept = default;
bool PortWatcher::watching() const { return false; }
void PortWatcher::tellAgainAfter(std::chrono::milliseconds) {}
