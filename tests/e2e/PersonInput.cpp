#include "PersonInput.h"

#include <QProcess>

namespace velmora::testing {

QString PersonInput::run(const QStringList& arguments) const
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(10'000))
        return QStringLiteral("xdotool did not finish: ") + xdotool.errorString();
    if (xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0)
        return QStringLiteral("xdotool %1 failed: %2")
            .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(xdotool.readAllStandardError()));
    return {};
}

// No --sync: it waits for a motion event, and there is none when the pointer is already there. The X server
// keeps the order of the events either way.
QString PersonInput::moveTo(QPoint at) const
{
    return run({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

QString PersonInput::click(QPoint at) const
{
    return run({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("1")});
}

QString PersonInput::type(const QString& text) const
{
    return run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"),
                text});
}

QString PersonInput::key(const QString& keys) const
{
    return run(
        {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"), keys});
}

} // namespace velmora::testing
