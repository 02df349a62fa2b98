/*
 * Holds the three adjustable values, seeded from Config once at construction. Every getter and
 * setter takes the one mutex, so a reader on another thread sees either the old value or the new
 * one whole. autoSignIn hands back a copy of the string, never a reference into the guarded state.
 */
#pragma once

#include "devstack/gateway/Config.h"

#include <mutex>
#include <string>

namespace velmora::standin {

// The settings that test-mode controls may change while the stand-in runs.
class LiveSettings {
public:
    explicit LiveSettings(const Config& config)
        : accessTokenTtl_(config.accessTokenTtl), refreshReuseInterval_(config.refreshReuseInterval),
          autoSignIn_(config.autoSignIn)
    {
    }

    int accessTokenTtl() const
    {
        std::lock_guard lock(mutex_);
        return accessTokenTtl_;
    }
    int refreshReuseInterval() const
    {
        std::lock_guard lock(mutex_);
        return refreshReuseInterval_;
    }
    std::string autoSignIn() const
    {
        std::lock_guard lock(mutex_);
        return autoSignIn_;
    }
    void setAccessTokenTtl(int seconds)
    {
        std::lock_guard lock(mutex_);
        accessTokenTtl_ = seconds;
    }
    void setRefreshReuseInterval(int seconds)
    {
        std::lock_guard lock(mutex_);
        refreshReuseInterval_ = seconds;
    }
    void setAutoSignIn(std::string email)
    {
        std::lock_guard lock(mutex_);
        autoSignIn_ = std::move(email);
    }

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    int accessTokenTtl_;
    int refreshReuseInterval_;
    std::string autoSignIn_;
};

} // namespace velmora::standin
