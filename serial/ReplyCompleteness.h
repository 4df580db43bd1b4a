#pragma once
// Whether the bytes gathered so far make a reply that the unit waiting for it can judge as it
// stands, so that the receive thread hands it on at once instead of waiting for more. False keeps
// the gathering going (up to the gather gap): a reply whose length is not known, a piece that is
// only the start of one. The serial link knows nothing of the units; the program's wiring passes
// the rule down.
// Thread: asked on the receive thread, while it gathers.

#include <functional>
#include <string_view>

using ReplyCompleteness = std::function<bool(std::string_view gathered)>;
