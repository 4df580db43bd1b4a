#pragma once
// What the Windows backend does when a driver refuses the exact rate, judged without a port (plain
// numbers, no Windows header): some adapters' drivers take only the standard rates and answer
// anything else with ERROR_INVALID_PARAMETER. Windows builds only.

#include <cstdint>
#include <optional>

// The standard rate to try once more after SetCommState refused `wanted` with `refusal`: the
// nearest standard rate, when it differs from `wanted` and lies within a UART's tolerance of it
// (38400 for 38462, 0.16 % off). Nothing for any other refusal.
std::optional<std::uint32_t> rateToRetryAfterRefusal(std::uint32_t wanted, unsigned long refusal);
