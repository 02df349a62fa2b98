#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

// The first line of what a browser sent: decoded as UTF-8 with invalid sequences replaced, up to the first
// LF and without one CR right before it.
QString firstRequestLine(QByteArrayView received);

// The value of the first usable `name` parameter in the query of the request line's target. Values are
// percent-decoded ("+" stays "+"); a piece whose decoded bytes are not UTF-8 does not count. Names are
// compared exactly, undecoded.
std::optional<QString> queryParameter(QStringView requestLine, QStringView name);

} // namespace velmora
