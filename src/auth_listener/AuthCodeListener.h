#pragma once

#include "src/host_command/SignInRedirect.h"

#include <QString>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

struct ListenerRun;

// Defined outside the class only because a nested struct with member initialisers cannot be a default
// argument of its enclosing class's constructor; use it as AuthCodeListener::Options.
struct AuthCodeListenerOptions {
    quint16 port = kSignInCallbackPort;
    std::chrono::milliseconds deadline{300000};
    std::chrono::milliseconds pollInterval{100};
    std::chrono::milliseconds receiveTimeout{5000};
};

// Catches the browser's redirect after sign-in: a one-shot HTTP listener on 127.0.0.1 that hands back the
// authorisation code, or rejects with HostCommandError carrying the rejection text.
class AuthCodeListener {
public:
    using Options = AuthCodeListenerOptions;

    explicit AuthCodeListener(std::function<void()> showAndFocusPopover, Options options = {});
    // Ends a waiting listener within one poll interval (or one receive timeout while a connection is being
    // read), so that quitting never waits for the deadline.
    ~AuthCodeListener();
    AuthCodeListener(const AuthCodeListener&) = delete;
    AuthCodeListener& operator=(const AuthCodeListener&) = delete;

    // Runs the listener on a worker thread; resolves with the code once the browser has been answered and
    // the popover shown.
    QCoro::Task<QString> await_auth_code();
    // Ends every sign-in still waiting for the browser (each rejects as cancelled) and resolves once their
    // sockets are closed, so that a new attempt can bind the port at once. Resolves at once when none waits.
    QCoro::Task<void> cancel_auth_code();

private:
    std::function<void()> m_showAndFocusPopover;
    Options m_options;
    // The runs still waiting; each is owned by its own await_auth_code, which may outlive this object.
    std::vector<std::weak_ptr<ListenerRun>> m_runs;
    // A pool of its own: a listener holds its thread for minutes and must not starve other users of the
    // global pool, nor queue behind them.
    QThreadPool m_pool;
};

} // namespace velmora
