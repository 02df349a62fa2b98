#pragma once

#include "AuthCodeListener.h"

#include <QString>

#include <atomic>

namespace velmora {

// How one listener run ended.
struct ListenerOutcome {
    enum class Kind { Code, Rejected, Stopped };
    Kind kind = Kind::Stopped;
    // The code, or the rejection text.
    QString text;
};

// Binds 127.0.0.1:port, then serves connections one after another until one carries a code or an error, the
// deadline passes, accepting fails, or `stop` is set. Blocks; run it on a worker thread.
ListenerOutcome runLoopbackListener(const AuthCodeListener::Options& options, const std::atomic<bool>& stop);

} // namespace velmora
