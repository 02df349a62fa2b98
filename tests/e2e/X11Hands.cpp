/*
 * Drives an X display through the `xdotool` command and Qt's screen grab. A local helper runs
 * xdotool, optionally on another display, and reports failures as text. `x11PopoverFrame` finds a
 * mapped window by exact title and parses its geometry from xdotool's shell-style output.
 */
#include "X11Hands.h"

#include <QGuiApplication>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

namespace velmora::testing {

namespace {

// When `output` is given, a nonzero exit is not reported and the caller judges by the output
// alone. An empty `display` keeps the inherited DISPLAY.
QString xdotool(const QStringList& arguments, QString* output = nullptr, const QString& display = {})
{
    QProcess process;
    if (!display.isEmpty()) {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10'000))
        return QStringLiteral("xdotool did not finish");
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitCode() != 0 && !output)
        return QStringLiteral("xdotool %1 failed: %2")
            .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAllStandardError()));
    return {};
}

} // namespace

// One xdotool call: move, then `count` clicks 120 ms apart.
QString X11Hands::click(QPoint at, int button, int count)
{
    // Twice within a double-click interval for a double click, as a hand does it.
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
                    QStringLiteral("--delay"), QStringLiteral("120"), QString::number(button)});
}

QString X11Hands::moveTo(QPoint at)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

QImage X11Hands::screen()
{
    // Window 0 grabs the whole primary screen of this process's display.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

std::optional<QRect> x11PopoverFrame(const QString& display)
{
    QString windows;
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QStringLiteral("^Velmora Time Tracker$")},
            &windows, display);
    // Only the first matching window id is used.
    const QString window = windows.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (window.isEmpty())
        return std::nullopt;
    QString shell;
    xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &shell, display);
    QMap<QString, int> geometry;
    // Each line is `KEY=value`; keys absent from the output read as 0, which gives an empty rect
    // and so no frame.
    for (const QString& line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        geometry.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    const QRect frame(geometry.value(QStringLiteral("X")), geometry.value(QStringLiteral("Y")),
                      geometry.value(QStringLiteral("WIDTH")), geometry.value(QStringLiteral("HEIGHT")));
    if (frame.isEmpty())
        return std::nullopt;
    return frame;
}

} // namespace velmora::testing
