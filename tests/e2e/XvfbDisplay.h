#pragma once

#include <string>

#include <sys/types.h>

namespace velmora::testing {

// A virtual X display of its own, started before the test's application object exists (so that the test and
// the programs it starts all use it) and ended with this object.
class XvfbDisplay {
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // Starts Xvfb on a free display number; empty when it runs, else why not.
    std::string start(int width, int height);
    // ":N"
    const std::string& name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

} // namespace velmora::testing
