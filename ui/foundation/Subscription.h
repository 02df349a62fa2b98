/*
 * Holds an unsubscribe callback and runs it at most once: on reset, when another subscription is
 * move-assigned over it, or on destruction. Moving hands the callback over and leaves the source
 * empty.
 */
#pragma once

#include <functional>
#include <utility>

namespace velmora {

// Ends a subscription when reset or destroyed. Move-only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> unsubscribe) : m_unsubscribe(std::move(unsubscribe)) {}
    Subscription(Subscription&& other) noexcept : m_unsubscribe(std::exchange(other.m_unsubscribe, {})) {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_unsubscribe = std::exchange(other.m_unsubscribe, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset()
    {
        // The callback is cleared before it is called, so a callback that reaches this
        // subscription again finds it empty and does not run twice.
        if (auto unsubscribe = std::exchange(m_unsubscribe, {}))
            unsubscribe();
    }
    // Keeps the subscription for the life of the source.
    void release() { m_unsubscribe = {}; }
    explicit operator bool() const { return static_cast<bool>(m_unsubscribe); }

private:
    std::function<void()> m_unsubscribe;
};

} // namespace velmora
