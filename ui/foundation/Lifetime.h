#pragma once

#include <memory>

namespace velmora {

// Tells a coroutine whether the object that started it still exists: destroying a task does not cancel it, so
// a coroutine resumed after its owner is gone must not touch the owner. The owner holds a Lifetime; the
// coroutine takes a Watch before its first suspension and asks it after each one.
class Lifetime {
    struct Token {};

public:
    class Watch {
    public:
        Watch() = default;
        // The owner was destroyed, or ended its lifetime early (a shut-down).
        bool expired() const { return m_token.expired(); }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<const Token> token) : m_token(std::move(token)) {}
        std::weak_ptr<const Token> m_token;
    };

    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Watch watch() const { return Watch(m_token); }
    // Every watch reports expired from now on, as after destruction.
    void end() { m_token.reset(); }
    bool ended() const { return !m_token; }

private:
    std::shared_ptr<const Token> m_token = std::make_shared<const Token>();
};

} // namespace velmora
