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

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QTest>

namespace velmora::testing {

// Runs a test class on a display of its own. The display comes first: the test's own screenshots and every
// program it starts use it; a display that cannot start reaches the test as its failure text.
template <typename TestClass> int runOnOwnDisplay(int argc, char** argv)
{
    XvfbDisplay display;
    const std::string failure = display.start(1280, 800);
    if (failure.empty()) {
        qputenv("DISPLAY", QByteArray::fromStdString(display.name()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QGuiApplication application(argc, argv);
    TestClass test(QString::fromStdString(failure));
    return QTest::qExec(&test, argc, argv);
}

} // namespace velmora::testing
