#pragma once
// What the window's records and the command line's take from the units in the same words: the
// device's own words and the adapter behind the port.

#include <string>

#include "record/UpdateRecord.h"
#include "serial/PortCatalog.h"

// A word of the device's reply (Windows-1251) as the record keeps it: cut as the status line shows
// it, in UTF-8.
std::string recordedDeviceWord(const std::string& word);

// The USB adapter behind a port as a record keeps it; nothing where the system tells nothing.
// Read from the system's device tree, not by opening the port, which the upload may hold.
// `listingRoot` and `devRoot` as the port catalog's.
AdapterDetails adapterDetailsOf(const CatalogPort& port, const std::string& listingRoot, const std::string& devRoot);
