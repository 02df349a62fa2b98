#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace velmora::standin {

// Deeper bodies are refused before they are parsed: writing a value back out recurses once per level,
// and a body of brackets a few hundred kilobytes long would overflow the stack.
inline constexpr int maxJsonNesting = 64;

// Whether arrays and objects in `text` nest deeper than `limit`; brackets inside strings do not count.
// Also answers for text that is not JSON at all.
bool nestsDeeperThan(std::string_view text, int limit);

// The parsed body, or a discarded value when it is not JSON or nests deeper than maxJsonNesting.
nlohmann::json parseJsonBody(const std::string& text);

} // namespace velmora::standin
