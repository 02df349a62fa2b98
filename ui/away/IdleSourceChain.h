#pragma once

#include "IdleSource.h"

#include <memory>
#include <vector>

namespace velmora {

// The desktop's idle sources in order of preference, of which the first that this desktop offers is used,
// together with sources that always listen (sleep). Reports what the sources in use report.
class IdleSourceChain final : public IdleSource {
    Q_OBJECT
public:
    IdleSourceChain(std::vector<std::unique_ptr<IdleSource>> preferred,
                    std::vector<std::unique_ptr<IdleSource>> always);
    ~IdleSourceChain() override;

    // True when some source listens.
    QCoro::Task<bool> start(qint64 thresholdMs) override;
    void stop() override;

private:
    std::vector<std::unique_ptr<IdleSource>> m_preferred;
    std::vector<std::unique_ptr<IdleSource>> m_always;
    quint64 m_generation = 0;
};

} // namespace velmora
