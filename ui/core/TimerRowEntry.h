#pragma once

#include "Records.h"

namespace velmora {

// The entry a timer function created, from the columns it returned; such rows carry no project or task, so
// the ones the user picked are given.
TimeEntry timeEntryFromTimerRow(const TimerRow& row, const Project& project, const Task& task);

} // namespace velmora
