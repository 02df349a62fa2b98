#pragma once

#include "ui/backend/Records.h"

namespace velmora {

// A project shows in its own colour, or in its client's when it has none.
inline QString projectColor(const Project& project)
{
    return project.color && !project.color->isEmpty() ? *project.color : project.client.color;
}

} // namespace velmora
