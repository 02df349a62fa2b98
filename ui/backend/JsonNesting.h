#pragma once

#include <QByteArray>

namespace velmora {

// Answers nested deeper than this are refused as not JSON: turning them into values recurses once a level,
// and a hostile or broken answer a hundred thousand levels deep would overflow the stack.
inline constexpr int kMaxJsonNesting = 512;

// Whether the text opens more than `limit` arrays or objects inside one another. Brackets inside strings
// do not count. A linear scan that builds nothing, so it is safe on any input.
bool jsonNestsDeeperThan(const QByteArray& text, int limit = kMaxJsonNesting);

} // namespace velmora
