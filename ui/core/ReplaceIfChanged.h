#pragma once

#include <utility>

namespace velmora {

// Replaces the value held when the new one differs and tells whether it did, so that a property notifies
// only changes of its own value.
template <typename T> bool replaceIfChanged(T& held, T value)
{
    if (held == value)
        return false;
    held = std::move(value);
    return true;
}

} // namespace velmora
