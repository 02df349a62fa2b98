/*
 * Puts ordered preferred idle sources and always-on ones behind one IdleSource, forwarding every
 * source's away signal as its own. start starts all always-on sources, then tries preferred ones
 * until one succeeds. A generation counter, bumped by stop and by start, makes an older start that
 * is still awaiting give up.
 */
#include "IdleSourceChain.h"

#include <QPointer>

namespace velmora {

IdleSourceChain::IdleSourceChain(std::vector<std::unique_ptr<IdleSource>> preferred,
                                 std::vector<std::unique_ptr<IdleSource>> always)
    : m_preferred(std::move(preferred)), m_always(std::move(always))
{
    for (const auto* list : {&m_preferred, &m_always})
        for (const auto& source : *list)
            connect(source.get(), &IdleSource::away, this, &IdleSource::away);
}

IdleSourceChain::~IdleSourceChain()
{
    stop();
}

QCoro::Task<bool> IdleSourceChain::start(qint64 thresholdMs)
{
    stop();
    const quint64 generation = ++m_generation;
    QPointer<IdleSourceChain> self(this);
    bool listening = false;
    for (std::size_t i = 0; i < m_always.size(); ++i) {
        const bool started = co_await m_always[i]->start(thresholdMs);
        // A start or stop during the await changed the generation, so this run gives up with false
        // and leaves the newer one in charge.
        if (!self || generation != m_generation)
            co_return false;
        listening = listening || started;
    }
    for (std::size_t i = 0; i < m_preferred.size(); ++i) {
        const bool started = co_await m_preferred[i]->start(thresholdMs);
        if (!self || generation != m_generation)
            co_return false;
        // Sources after the first that starts are never started, so only one preferred source
        // reports: Mutter starting skips the screen saver and X11.
        if (started)
            co_return true;
    }
    // No preferred source started, so this is true only when an always-on source listens.
    co_return listening;
}

void IdleSourceChain::stop()
{
    // Bumped first so a start still in progress stops at its next check.
    ++m_generation;
    for (const auto* list : {&m_preferred, &m_always})
        for (const auto& source : *list)
            source->stop();
}

} // namespace velmora
