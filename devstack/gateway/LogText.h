#pragma once

#include <string>
#include <string_view>

namespace velmora::standin {

// `text` as one line of the log: control characters (a decoded "%0A" in a path, say) and the backslash
// are written as \xNN, so that what a client sends cannot start a line of its own or pass for another.
std::string logText(std::string_view text);

} // namespace velmora::standin
