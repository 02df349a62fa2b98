#include "AuthCodeListener.h"

#include "LoopbackListener.h"
#include "src/host_command/HostCommandError.h"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace velmora {

// One listener on its worker: the flag that stops it and the future that ends once its socket is closed.
struct ListenerRun {
    std::atomic<bool> stop{false};
    QFuture<ListenerOutcome> finished;
};

namespace {

// The worker never lets an exception escape into the future; its text becomes the rejection.
ListenerOutcome runGuarded(AuthCodeListener::Options options, std::shared_ptr<ListenerRun> run)
{
    try {
        return runLoopbackListener(options, run->stop);
    } catch (const std::exception& e) {
        return {ListenerOutcome::Kind::Rejected, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {ListenerOutcome::Kind::Rejected, QStringLiteral("the sign-in listener failed")};
    }
}

// Window operations belong to the main thread; failures there must not cost the user the sign-in.
void showPopoverOnMainThread(const std::function<void()>& showAndFocusPopover)
{
    if (!showAndFocusPopover)
        return;
    const auto guarded = [&showAndFocusPopover] {
        try {
            showAndFocusPopover();
        } catch (...) {
        }
    };
    QCoreApplication* const application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        guarded();
    else
        QMetaObject::invokeMethod(application, guarded, Qt::BlockingQueuedConnection);
}

} // namespace

AuthCodeListener::AuthCodeListener(std::function<void()> showAndFocusPopover, Options options)
    : m_showAndFocusPopover(std::move(showAndFocusPopover)), m_options(options)
{
    // Room for a second call to fail at once with the port taken instead of queueing behind the first.
    m_pool.setMaxThreadCount(4);
}

AuthCodeListener::~AuthCodeListener()
{
    for (const auto& weak : m_runs)
        if (const auto run = weak.lock())
            run->stop.store(true);
    m_pool.waitForDone();
}

QCoro::Task<QString> AuthCodeListener::await_auth_code()
{
    // Copies: the listener object may be gone by the time the worker is done.
    const auto run = std::make_shared<ListenerRun>();
    const auto showAndFocusPopover = m_showAndFocusPopover;
    std::erase_if(m_runs, [](const std::weak_ptr<ListenerRun>& weak) { return weak.expired(); });
    m_runs.push_back(run);
    run->finished = QtConcurrent::run(&m_pool, runGuarded, m_options, run);
    const QFuture<ListenerOutcome> running = run->finished;

    ListenerOutcome outcome;
    try {
        outcome = co_await running;
    } catch (const std::exception& e) {
        throw HostCommandError(QString::fromLocal8Bit(e.what()));
    }
    // A cancel that came while the answer was on its way still wins: the user no longer waits for it.
    if (outcome.kind == ListenerOutcome::Kind::Stopped || run->stop.load())
        throw HostCommandError(QStringLiteral("sign-in was cancelled"));
    if (outcome.kind == ListenerOutcome::Kind::Rejected)
        throw HostCommandError(outcome.text);
    showPopoverOnMainThread(showAndFocusPopover);
    co_return outcome.text;
}

QCoro::Task<void> AuthCodeListener::cancel_auth_code()
{
    std::vector<QFuture<ListenerOutcome>> closing;
    for (const auto& weak : m_runs) {
        if (const auto run = weak.lock()) {
            run->stop.store(true);
            closing.push_back(run->finished);
        }
    }
    m_runs.clear();
    for (const QFuture<ListenerOutcome>& finished : closing) {
        QFuture<ListenerOutcome> waiting = finished;
        co_await waiting;
    }
}

} // namespace velmora
