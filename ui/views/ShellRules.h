#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

enum class Screen { Spinner, SignIn, Main };

// Which full-window screen the root shows.
Screen chooseScreen(bool startupCheckRunning, bool isAuthenticated, bool hasUser);
// The avatar's letter: the first character of the name, else of the e-mail address, else "?".
QString avatarLetter(const QString& name, const QString& email);
// Whether the main screen loads the user's data again: the user id changed to another non-empty id.
bool userChangeReloads(const QString& previousUserId, const QString& userId);
// Whether the content area shows the spinner instead of the day: while the first load runs, and while a week
// the user moved to has had no answer yet (the entries held are another week's).
bool showsLoading(bool isLoading, bool hasEntries, bool weekAnswered);
// "Mar 2 - 8", "Mar 30 - Apr 5": the selected week, never with a year.
QString weekLabel(const QDateTime& weekStart);

// The rules above for QML.
class ShellRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    enum ScreenChoice { SpinnerScreen, SignInScreen, MainScreen };
    Q_ENUM(ScreenChoice)
    using QObject::QObject;
    Q_INVOKABLE velmora::ShellRules::ScreenChoice screen(bool startupCheckRunning, bool isAuthenticated,
                                                         bool hasUser) const
    {
        return ScreenChoice(chooseScreen(startupCheckRunning, isAuthenticated, hasUser));
    }
    Q_INVOKABLE QString avatar(const QString& name, const QString& email) const
    {
        return avatarLetter(name, email);
    }
    Q_INVOKABLE bool reloads(const QString& previousUserId, const QString& userId) const
    {
        return userChangeReloads(previousUserId, userId);
    }
    Q_INVOKABLE bool loading(bool isLoading, bool hasEntries, bool weekAnswered) const
    {
        return showsLoading(isLoading, hasEntries, weekAnswered);
    }
    Q_INVOKABLE QString week(const QDate& weekStart) const;
};

} // namespace velmora
