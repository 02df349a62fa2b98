/*
 * Text helpers for requests: formEncode percent-encodes UTF-8 in form style, and
 * removeWhitespaceOutsideQuotes compacts a column list.
 */
#include "FormEncoding.h"

namespace velmora {

namespace {
bool keptAsIs(char c)
{
    // Only ASCII letters, digits and * - . _ pass unchanged; anything else, including ~, is
    // escaped.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}
} // namespace

QByteArray formEncode(const QString& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // Worst case: every byte becomes three characters.
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (keptAsIs(c)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            // The cast avoids sign extension for bytes above 127. Example: "é" is UTF-8 C3 A9 and
            // becomes "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

QString removeWhitespaceOutsideQuotes(const QString& columns)
{
    QString out;
    out.reserve(columns.size());
    bool quoted = false;
    for (const QChar c : columns) {
        // The quote toggles before the whitespace test, and the quote itself is kept. Example: a,
        // "b c" becomes a,"b c".
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && c.isSpace())
            continue;
        out += c;
    }
    return out;
}

} // namespace velmora
