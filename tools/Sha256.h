#pragma once
// SHA-256, so a report can name exactly which image bytes the device received and a test or a
// person can compare that with the image file: the system's own, as the record of updates uses it.

#include "record/Sha256.h"

namespace devicesim {

using ::Sha256;
using ::Sha256Digest;
using ::sha256;
using ::sha256Hex;
using ::digestHex;

}  // namespace devicesim
