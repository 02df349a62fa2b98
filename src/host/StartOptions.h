#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace velmora {

// What a start of the program asks for.
enum class StartRequest {
    // A plain start; a Velmora that runs already shows its popover.
    Show,
    // --toggle: show or hide the popover of the running Velmora.
    Toggle,
    // --quit: end the running Velmora.
    Quit,
};

struct StartOptions {
    StartRequest request = StartRequest::Show;
    // --autostart: started by the desktop at login, so nothing is shown and nothing is asked of a Velmora
    // that runs already.
    bool atLogin = false;
};

// A command line answered without starting: the text goes to standard output with status 0 (--help,
// --version), else to standard error.
struct CommandLineAnswer {
    int exitStatus = 0;
    QString text;
};

// The process's arguments, the program's name first.
QStringList commandLineArguments(int argc, char* argv[]);

// `arguments` includes the program's name first.
std::variant<StartOptions, CommandLineAnswer> readCommandLine(const QStringList& arguments,
                                                              const QString& version);

} // namespace velmora
