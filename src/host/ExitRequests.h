#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace velmora {

// Every request to end the program — the tray menu, SIGINT, SIGTERM, SIGHUP (the session or terminal
// ending) — writes the exit line once to standard error and is let through: the program never refuses to
// exit, and leaves with status 0. Requests reach the event loop as application quit requests; the signals
// are turned into such requests through a pipe, as a signal handler may do next to nothing itself.
class ExitRequests : public QObject {
    Q_OBJECT
public:
    // Throws std::runtime_error when the signals cannot be caught.
    ExitRequests();
    ~ExitRequests() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSignalPipeReadable();

    int m_readEnd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace velmora
