#pragma once

#include "IdleSource.h"
#include "ui/foundation/Clock.h"

#include <QDBusConnection>

#include <optional>

namespace velmora {

// The freedesktop screen saver (KDE Plasma, XFCE): it announces when it comes on and goes off. The person
// left when input stopped, which its session idle time tells when it offers one; otherwise when it came on.
class ScreenSaverIdleSource final : public IdleSource {
    Q_OBJECT
public:
    ScreenSaverIdleSource(QDBusConnection bus, Clock& clock);
    ~ScreenSaverIdleSource() override;

    QCoro::Task<bool> start(qint64 thresholdMs) override;
    void stop() override;

private slots:
    void onActiveChanged(bool active);

private:
    QCoro::Task<void> noteLeaving(quint64 generation);

    QDBusConnection m_bus;
    Clock& m_clock;
    quint64 m_generation = 0;
    bool m_listening = false;
    std::optional<qint64> m_leftAtMs;
};

} // namespace velmora
