#pragma once

#include "Subscription.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace velmora {

// An observable state record. setState applies a patch to a copy of the state and reports the new and the
// previous state to every subscriber, also when the patch changed nothing.
template <typename State> class Store {
public:
    using Listener = std::function<void(const State& next, const State& previous)>;
    using Patch = std::function<void(State&)>;

    explicit Store(State initial = {}) : m_state(std::move(initial)) {}
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const State& state() const { return m_state; }

    void setState(const Patch& patch)
    {
        State next = m_state;
        patch(next);
        State previous = std::exchange(m_state, std::move(next));
        // Copy the ids first: a listener may subscribe or unsubscribe while being notified.
        std::vector<int> ids;
        ids.reserve(m_listeners->size());
        for (const auto& [id, listener] : *m_listeners)
            ids.push_back(id);
        const auto listeners = m_listeners;
        for (const int id : ids) {
            const auto it = listeners->find(id);
            if (it != listeners->end()) {
                const Listener listener = it->second; // may unsubscribe itself while running
                listener(m_state, previous);
            }
        }
    }

    [[nodiscard]] Subscription subscribe(Listener listener)
    {
        const int id = m_nextId++;
        m_listeners->emplace(id, std::move(listener));
        std::weak_ptr<std::map<int, Listener>> weak = m_listeners;
        return Subscription([weak, id] {
            if (const auto listeners = weak.lock())
                listeners->erase(id);
        });
    }

private:
    State m_state;
    std::shared_ptr<std::map<int, Listener>> m_listeners = std::make_shared<std::map<int, Listener>>();
    int m_nextId = 0;
};

} // namespace velmora
