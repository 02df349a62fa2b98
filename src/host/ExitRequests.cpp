/*
 * Routes SIGINT, SIGTERM and SIGHUP into Qt's quit path. The handler writes the signal number as
 * one byte into a non-blocking pipe, and a socket notifier on the read end calls
 * QCoreApplication::quit. An event filter on the application object catches the Quit event, writes
 * the exit line and exits with status 0. The destructor restores default handling before it closes
 * the pipe.
 */
#include "ExitRequests.h"

#include <QCoreApplication>
#include <QEvent>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace velmora {

namespace {

constexpr int caughtSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The one thing a signal handler may touch: the pipe's write end, owned by ExitRequests.
volatile sig_atomic_t signalPipeWriteEnd = -1;

void onSignal(int signalNumber)
{
    // write may change errno while the interrupted code is still using it, so the handler puts it
    // back.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    if (signalPipeWriteEnd >= 0) [[maybe_unused]]
        const auto written = ::write(signalPipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

ExitRequests::ExitRequests()
{
    int ends[2];
    // O_NONBLOCK keeps the handler from blocking on a full pipe and lets the read loop stop at an
    // empty pipe instead of waiting.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("could not create the signal pipe: ") + std::strerror(errno));
    m_readEnd = ends[0];
    signalPipeWriteEnd = ends[1];

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : caughtSignals)
        ::sigaction(signalNumber, &action, nullptr);

    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ExitRequests::onSignalPipeReadable);
    QCoreApplication::instance()->installEventFilter(this);
}

ExitRequests::~ExitRequests()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : caughtSignals)
        ::sigaction(signalNumber, &action, nullptr);
    m_notifier.reset();
    const int writeEnd = signalPipeWriteEnd;
    signalPipeWriteEnd = -1;
    ::close(writeEnd);
    ::close(m_readEnd);
}

void ExitRequests::onSignalPipeReadable()
{
    char bytes[16];
    ssize_t count;
    // Drains every pending byte and calls quit once per byte, that is, once per caught signal.
    while ((count = ::read(m_readEnd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            QCoreApplication::quit();
    }
}

bool ExitRequests::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
        return QObject::eventFilter(watched, event);
    static constexpr char line[] =
        "velmora: exit requested \u2014 the app is quitting, not just losing its tray icon\n";
    std::fwrite(line, 1, sizeof line - 1, stderr);
    std::fflush(stderr);
    // Exits directly rather than letting windows vote on it.
    QCoreApplication::exit(0);
    return true;
}

} // namespace velmora
