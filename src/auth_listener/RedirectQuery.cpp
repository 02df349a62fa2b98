/*
 * Pulls one named query parameter out of what the browser sent. firstRequestLine cuts the received
 * bytes down to the request line. queryParameter takes the second field of that line as the target
 * and splits the text after its first "?" on "&". It percent-decodes the value of each piece whose
 * name matches and returns the first one whose decoded bytes are valid UTF-8.
 */
#include "RedirectQuery.h"

#include <QStringDecoder>

namespace velmora {

namespace {

// The second whitespace-separated field of the line.
std::optional<QStringView> requestTarget(QStringView line)
{
    qsizetype position = 0;
    // Skips leading whitespace, then returns the next run of non-space characters; position
    // carries over between calls, so the second call gives "/cb?code=x" from "GET /cb?code=x
    // HTTP/1.1".
    const auto nextField = [&]() -> std::optional<QStringView> {
        while (position < line.size() && line[position].isSpace())
            ++position;
        if (position == line.size())
            return std::nullopt;
        const qsizetype start = position;
        while (position < line.size() && !line[position].isSpace())
            ++position;
        return line.sliced(start, position - start);
    };
    if (!nextField())
        return std::nullopt;
    return nextField();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%" with two hex digits becomes that byte; anything else, "+" and a lone "%" included, stays as it is.
QByteArray percentDecode(const QByteArray& encoded)
{
    QByteArray decoded;
    decoded.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        // The bound check makes sure both digits exist: "%41" at the end of the input becomes "A",
        // while a trailing "%4" is kept as the two characters.
        if (encoded[i] == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 &&
            hexValue(encoded[i + 2]) >= 0) {
            decoded.append(char(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2])));
            i += 2;
        } else {
            decoded.append(encoded[i]);
        }
    }
    return decoded;
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // A lone byte such as 0xFF (from "%FF") is not valid UTF-8, so hasError is set and the caller
    // skips the piece.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString firstRequestLine(QByteArrayView received)
{
    QString text = QString::fromUtf8(received);
    const qsizetype lineFeed = text.indexOf(u'\n');
    if (lineFeed < 0)
        return text;
    text.truncate(lineFeed);
    if (text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

std::optional<QString> queryParameter(QStringView requestLine, QStringView name)
{
    const std::optional<QStringView> target = requestTarget(requestLine);
    if (!target)
        return std::nullopt;
    const qsizetype questionMark = target->indexOf(u'?');
    if (questionMark < 0)
        return std::nullopt;
    const QStringView query = target->sliced(questionMark + 1);
    for (const QStringView piece : query.tokenize(u'&')) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0 || piece.first(equals) != name)
            continue;
        // A matching piece whose value fails UTF-8 is passed over and the loop goes on, so
        // "?code=%FF&code=ok" gives "ok"; pieces without "=" are ignored.
        if (auto value = strictUtf8(percentDecode(piece.sliced(equals + 1).toUtf8())))
            return value;
    }
    return std::nullopt;
}

} // namespace velmora
