/*
 * Computes the widths a row label may use, shrinking the project before the task.
 */
#include "RowLabelFit.h"

#include <algorithm>

namespace velmora {

RowLabelWidths fitRowLabel(double available, double project, double separator, double task,
                           double projectStub)
{
    available = std::max(0.0, available);
    if (project + separator + task <= available)
        return {project, task};
    // Example: available 100, project 80, separator 10, task 50, stub 30. The room left is 40,
    // which beats the stub of 30, so the result is 40 and 50.
    const double stub = std::min({project, projectStub, std::max(0.0, available - separator)});
    const double projectRoom = available - separator - task;
    if (projectRoom >= stub)
        return {projectRoom, task};
    return {stub, std::max(0.0, available - separator - stub)};
}

} // namespace velmora
