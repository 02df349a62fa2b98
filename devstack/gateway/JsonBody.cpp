/*
 * Refuses over-deep JSON by counting brackets in one pass before the library parser runs. Quoted
 * text is tracked so that brackets inside strings do not count. A body over the limit comes back
 * as the same discarded value as unparseable text.
 */
#include "devstack/gateway/JsonBody.h"

namespace velmora::standin {

bool nestsDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Only opening brackets are tested, so with a limit of 64 the 65th unclosed "[" or "{"
            // returns true without scanning the rest.
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

nlohmann::json parseJsonBody(const std::string& text)
{
    if (nestsDeeperThan(text, maxJsonNesting))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

} // namespace velmora::standin
