/*
 * Rewrites SVG path text so that each arc's two flags stand as separate tokens. The outer loop
 * copies characters unchanged until it meets an arc command letter. It then reads whole arcs of
 * seven values into a scratch string, which is kept only when all seven values were read.
 */
#include "SvgPathText.h"

namespace velmora {
namespace {

// Whitespace and commas both count as separators between values.
bool isSeparator(QChar c)
{
    return c.isSpace() || c == u',';
}

// Reads one number at `pos` (skipping separators before it) and appends it to `out`.
bool copyNumber(const QString& path, qsizetype& pos, QString& out)
{
    while (pos < path.size() && isSeparator(path[pos]))
        ++pos;
    const qsizetype start = pos;
    if (pos < path.size() && (path[pos] == u'-' || path[pos] == u'+'))
        ++pos;
    bool dot = false, digits = false;
    while (pos < path.size()) {
        const QChar c = path[pos];
        if (c.isDigit()) {
            digits = true;
        } else if (c == u'.' && !dot) {
            dot = true;
        } else if ((c == u'e' || c == u'E') && digits) {
            ++pos;
            if (pos < path.size() && (path[pos] == u'-' || path[pos] == u'+'))
                ++pos;
            continue;
        } else {
            break;
        }
        ++pos;
    }
    if (!digits)
        return false;
    out += u' ';
    out += path.mid(start, pos - start);
    return true;
}

// A flag is a single character, so "012" yields flag 0 and leaves "12" for the next read.
bool copyFlag(const QString& path, qsizetype& pos, QString& out)
{
    while (pos < path.size() && isSeparator(path[pos]))
        ++pos;
    if (pos >= path.size() || (path[pos] != u'0' && path[pos] != u'1'))
        return false;
    out += u' ';
    out += path[pos++];
    return true;
}

} // namespace

QString separateArcFlags(const QString& path)
{
    QString out;
    qsizetype pos = 0;
    while (pos < path.size()) {
        const QChar c = path[pos];
        if (c != u'a' && c != u'A') {
            out += c;
            ++pos;
            continue;
        }
        out += c;
        ++pos;
        // One or more arcs of seven values each follow the command letter.
        for (;;) {
            // Reading from a copy of the position means a partly read arc moves nothing. Its text
            // is then copied verbatim by the outer loop.
            qsizetype probe = pos;
            QString arc;
            // For "a2 2 0 012-2" the reads give 2, 2, 0, flag 0, flag 1, 2 and -2, so the output
            // is "a 2 2 0 0 1 2 -2".
            if (!copyNumber(path, probe, arc) || !copyNumber(path, probe, arc) ||
                !copyNumber(path, probe, arc) || !copyFlag(path, probe, arc) || !copyFlag(path, probe, arc) ||
                !copyNumber(path, probe, arc) || !copyNumber(path, probe, arc))
                break;
            out += arc;
            pos = probe;
        }
    }
    return out;
}

} // namespace velmora
