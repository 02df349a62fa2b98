/*
 * Escapes bytes below 0x20, 0x7F and the backslash. All other bytes, non-ASCII ones included, pass
 * through unchanged.
 */
#include "devstack/gateway/LogText.h"

#include <array>

namespace velmora::standin {

std::string logText(std::string_view text)
{
    static constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\') {
            line += "\\x";
            // The high nibble comes first, then the low one: a newline (0x0A) becomes "\x0A".
            line += hex[byte >> 4];
            line += hex[byte & 0x0F];
        } else {
            line += c;
        }
    }
    return line;
}

} // namespace velmora::standin
