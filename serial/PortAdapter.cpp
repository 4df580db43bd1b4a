/*
 * Formats an adapter's vendor and product ids as lower-case hex text.
 */
#include "PortAdapter.h"

#include <cstdio>

std::string adapterIdText(const PortAdapter& adapter) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", adapter.vendor, adapter.product);
  return text;
}
