/*
 * Holds the shell's choices: the screen to show, the avatar letter, when a user change reloads,
 * when the spinner covers the day, and the week label. ShellRules::week labels a QDate from the
 * start of that day.
 */
#include "ShellRules.h"

#include "ui/core/Durations.h"

namespace velmora {

Screen chooseScreen(bool startupCheckRunning, bool isAuthenticated, bool hasUser)
{
    const bool signedIn = isAuthenticated && hasUser;
    // The spinner shows only while the startup check runs and nobody is signed in yet; a signed-in
    // user reaches Main at once.
    if (startupCheckRunning && !signedIn)
        return Screen::Spinner;
    return signedIn ? Screen::Main : Screen::SignIn;
}

QString avatarLetter(const QString& name, const QString& email)
{
    for (const QString& text : {name, email}) {
        if (text.isEmpty())
            continue;
        // A leading surrogate pair is kept whole, so a name starting with an emoji yields both
        // code units.
        const qsizetype length =
            text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
        return text.left(length);
    }
    return QStringLiteral("?");
}

bool userChangeReloads(const QString& previousUserId, const QString& userId)
{
    return !userId.isEmpty() && userId != previousUserId;
}

bool showsLoading(bool isLoading, bool hasEntries, bool weekAnswered)
{
    return (isLoading && !hasEntries) || !weekAnswered;
}

QString weekLabel(const QDateTime& weekStart)
{
    const QDateTime weekEnd = weekEndOf(weekStart);
    const QString startMonth = monthLabel(weekStart);
    const QString endMonth = monthLabel(weekEnd);
    if (startMonth == endMonth)
        return startMonth + u' ' + dayOfMonthLabel(weekStart) + QStringLiteral(" - ") +
               dayOfMonthLabel(weekEnd);
    return startMonth + u' ' + dayOfMonthLabel(weekStart) + QStringLiteral(" - ") + endMonth + u' ' +
           dayOfMonthLabel(weekEnd);
}

QString ShellRules::week(const QDate& weekStart) const
{
    return weekLabel(weekStart.startOfDay());
}

} // namespace velmora
