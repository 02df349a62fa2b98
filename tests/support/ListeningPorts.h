#pragma once

#include <QtGlobal>

namespace velmora::testing {

// A port nobody listens on right now.
quint16 freeLoopbackPort();

// Whether a socket listens on 127.0.0.1:port, read from the kernel's table: asking binds nothing, so it
// cannot take the port from a listener that is about to bind it.
bool isListening(quint16 port);

// Waits (up to ten seconds) for a listener on the port; the event loop runs meanwhile.
bool waitUntilListening(quint16 port);

} // namespace velmora::testing
