#include "AuthCodeListener.h"

#include "LoopbackListener.h"
#include "src/host/HostCommandError.h"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace velmora {

namespace {

// The worker never lets an exception escape into the future; its text becomes the rejection.
ListenerOutcome runGuarded(AuthCodeListener::Options options, std::shared_ptr<std::atomic<bool>> stopped)
{
    try {
        return runLoopbackListener(options, *stopped);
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
    m_stopped->store(true);
    m_pool.waitForDone();
}

QCoro::Task<QString> AuthCodeListener::await_auth_code()
{
    // Copies: the listener object may be gone by the time the worker is done.
    const auto stopped = m_stopped;
    const auto showAndFocusPopover = m_showAndFocusPopover;
    const QFuture<ListenerOutcome> running = QtConcurrent::run(&m_pool, runGuarded, m_options, stopped);

    ListenerOutcome outcome;
    try {
        outcome = co_await running;
    } catch (const std::exception& e) {
        throw HostCommandError(QString::fromLocal8Bit(e.what()));
    }
    if (outcome.kind == ListenerOutcome::Kind::Stopped || stopped->load())
        throw HostCommandError(QStringLiteral("sign-in was cancelled"));
    if (outcome.kind == ListenerOutcome::Kind::Rejected)
        throw HostCommandError(outcome.text);
    showPopoverOnMainThread(showAndFocusPopover);
    co_return outcome.text;
}

} // namespace velmora
