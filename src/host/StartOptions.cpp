/*
 * Turns the process's arguments into either start options or an answer that ends the process. The
 * checks run in a fixed order: parse errors, stray positional arguments, --help, --version, then
 * --toggle with --quit. So --help given with both --toggle and --quit still prints help. Every
 * error answer has status 2 and ends with the short usage text.
 */
#include "StartOptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace velmora {

QStringList commandLineArguments(int argc, char* argv[])
{
    QStringList arguments;
    // argv[0] is kept, because the parser takes the first argument as the program name and skips
    // it.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

std::variant<StartOptions, CommandLineAnswer> readCommandLine(const QStringList& arguments,
                                                              const QString& version)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Velmora, the time tracker in the tray. Runs once per session: a second start shows "
                       "the popover of the running one."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption versionOption(QStringLiteral("version"),
                                           QStringLiteral("Show the version and exit."));
    const QCommandLineOption toggle(
        QStringLiteral("toggle"),
        QStringLiteral("Show or hide the popover at the pointer (starts Velmora when it is not running). "
                       "Bind it to a keyboard shortcut."));
    const QCommandLineOption quit(QStringLiteral("quit"), QStringLiteral("Quit the running Velmora."));
    const QCommandLineOption autostart(
        QStringLiteral("autostart"),
        QStringLiteral("Used by the desktop's start-up entry: start quietly in the tray, or minimised where "
                       "there is no tray."));
    // Only these five options are known; any other option makes parse fail.
    parser.addOptions({help, versionOption, toggle, quit, autostart});

    const QString usage = QStringLiteral("Usage: velmora [--toggle | --quit]\n\nTry velmora --help.\n");
    // parse, unlike process, neither prints nor exits, so its error text can be wrapped in an
    // answer.
    if (!parser.parse(arguments))
        return CommandLineAnswer{2, QStringLiteral("velmora: ") + parser.errorText() + QLatin1Char('\n') +
                                        usage};
    // Only the first stray argument is named: "velmora foo bar" reports foo.
    if (!parser.positionalArguments().isEmpty())
        return CommandLineAnswer{2, QStringLiteral("velmora: unexpected argument ") +
                                        parser.positionalArguments().first() + QLatin1Char('\n') + usage};
    if (parser.isSet(help)) {
        // The parser's own text names the program by its path; users know it as velmora.
        QString text = parser.helpText();
        // Without a multiline flag, ^ matches only at the start of the text, so only the first
        // line changes. "Usage: /usr/bin/velmora [options]" becomes "Usage: velmora [options]".
        text.replace(QRegularExpression(QStringLiteral("^Usage: \\S+")), QStringLiteral("Usage: velmora"));
        return CommandLineAnswer{0, text};
    }
    if (parser.isSet(versionOption))
        return CommandLineAnswer{0, QStringLiteral("velmora ") + version + QLatin1Char('\n')};
    if (parser.isSet(toggle) && parser.isSet(quit))
        return CommandLineAnswer{2,
                                 QStringLiteral("velmora: --toggle and --quit exclude each other\n") + usage};

    StartOptions options;
    // Neither --toggle nor --quit leaves the Show default; --autostart combines with any request.
    if (parser.isSet(toggle))
        options.request = StartRequest::Toggle;
    else if (parser.isSet(quit))
        options.request = StartRequest::Quit;
    options.atLogin = parser.isSet(autostart);
    return options;
}

} // namespace velmora
