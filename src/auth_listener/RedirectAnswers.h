#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace velmora {

// Complete HTTP answers to the browser, head and body in one piece.
QByteArray formatAnswer(QByteArrayView status, QByteArrayView body);

// "Signed in" page for a redirect that carried a code.
QByteArray successAnswer();
// Page for a redirect that carried an error.
QByteArray failureAnswer();
// Anything else (a favicon, a silent connection).
QByteArray notFoundAnswer();

} // namespace velmora
