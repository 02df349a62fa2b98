/*
 * Parses CSS colour text into a QColor. parseCssColor trims and lowercases the text, then sends it
 * down one of three paths: hex after '#', a function form (rgb, rgba, hsl, hsla) whose arguments
 * argumentsOf splits into numbers with units, or a bare colour name. Each path answers nothing
 * rather than guessing when a part does not fit.
 */
#include "CssColor.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {
namespace {

std::optional<QColor> fromHex(QStringView hex)
{
    // The digits are read as one number first and the length then decides the layout; a non-hex
    // digit, or a value too large for uint, fails here.
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // A single digit stands for a doubled one: 0xa times 0x11 is 0xaa, so "#f80" is 255, 136, 0.
    const auto nibble = [&](int i) {
        return int((value >> (4 * i)) & 0xf) * 0x11;
    };
    const auto byte = [&](int i) {
        return int((value >> (8 * i)) & 0xff);
    };
    switch (hex.size()) {
    case 3:
        return QColor(nibble(2), nibble(1), nibble(0));
    case 4:
        return QColor(nibble(3), nibble(2), nibble(1), nibble(0));
    case 6:
        return QColor(byte(2), byte(1), byte(0));
    // Eight digits carry alpha in the lowest byte, the last one written.
    case 8:
        return QColor(byte(3), byte(2), byte(1), byte(0));
    // Any other length, such as 5 or 7 digits, is no colour.
    default:
        return std::nullopt;
    }
}

// One argument of a colour function: a number with its unit ("", "%", "deg", "rad", "grad", "turn").
struct Argument {
    double value = 0;
    QString unit;
};

std::optional<QList<Argument>> argumentsOf(const QString& inside)
{
    // Commas, spaces and slashes all separate, so "255,0,0" and "255 0 0 / 50%" split alike.
    static const QRegularExpression separators(QStringLiteral("[\\s,/]+"));
    static const QRegularExpression number(
        QStringLiteral("^([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:e[+-]?\\d+)?)(%|deg|rad|grad|turn)?$"));
    QList<Argument> arguments;
    for (const QString& part : inside.split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = number.match(part);
        // One argument that is not a number with a known unit rejects the whole colour.
        if (!match.hasMatch())
            return std::nullopt;
        arguments.append({match.captured(1).toDouble(), match.captured(2)});
    }
    return arguments;
}

double unit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

std::optional<double> alphaOf(const QList<Argument>& arguments)
{
    // Three arguments mean opaque; fromFunction has already limited the count to three or four.
    if (arguments.size() == 3)
        return 1.0;
    const Argument& alpha = arguments[3];
    // Alpha is a plain fraction or a percentage, clamped to 0..1: "50%" and "0.5" are equal, and
    // "150%" is 1.
    if (alpha.unit == u"%")
        return unit(alpha.value / 100);
    if (alpha.unit.isEmpty())
        return unit(alpha.value);
    return std::nullopt;
}

std::optional<QColor> fromRgb(const QList<Argument>& arguments)
{
    const std::optional<double> alpha = alphaOf(arguments);
    if (!alpha)
        return std::nullopt;
    double channels[3];
    for (int i = 0; i < 3; ++i) {
        const Argument& a = arguments[i];
        // Each channel picks its own form: "50%" is 0.5, a bare 128 is 128/255, and any other unit
        // rejects.
        if (a.unit == u"%")
            channels[i] = unit(a.value / 100);
        else if (a.unit.isEmpty())
            channels[i] = unit(a.value / 255);
        else
            return std::nullopt;
    }
    return QColor::fromRgbF(float(channels[0]), float(channels[1]), float(channels[2]), float(*alpha));
}

std::optional<QColor> fromHsl(const QList<Argument>& arguments)
{
    const std::optional<double> alpha = alphaOf(arguments);
    if (!alpha)
        return std::nullopt;
    const Argument& hue = arguments[0];
    double degrees = hue.value;
    // Hue is brought to degrees: "0.5turn" is 180 and "200grad" is 180.
    if (hue.unit == u"rad")
        degrees = hue.value * 180 / std::numbers::pi;
    else if (hue.unit == u"grad")
        degrees = hue.value * 0.9;
    else if (hue.unit == u"turn")
        degrees = hue.value * 360;
    else if (!hue.unit.isEmpty() && hue.unit != u"deg")
        return std::nullopt;
    double percents[2];
    for (int i = 0; i < 2; ++i) {
        const Argument& a = arguments[i + 1];
        // Saturation and lightness accept a bare number as a percentage too.
        if (!a.unit.isEmpty() && a.unit != u"%")
            return std::nullopt;
        percents[i] = unit(a.value / 100);
    }
    // Folded into one turn in [0, 1): -90 degrees gives fmod -90, plus 360 is 270, so 0.75; 450
    // gives 0.25.
    const double turn = std::fmod(std::fmod(degrees, 360) + 360, 360) / 360;
    return QColor::fromHslF(float(turn), float(percents[0]), float(percents[1]), float(*alpha));
}

std::optional<QColor> fromFunction(const QString& name, const QString& inside)
{
    const std::optional<QList<Argument>> arguments = argumentsOf(inside);
    if (!arguments || arguments->size() < 3 || arguments->size() > 4)
        return std::nullopt;
    // The names with and without the "a" are treated alike, so rgb takes an alpha and rgba may
    // omit one.
    if (name == u"rgb" || name == u"rgba")
        return fromRgb(*arguments);
    if (name == u"hsl" || name == u"hsla")
        return fromHsl(*arguments);
    return std::nullopt;
}

std::optional<QColor> fromName(const QString& name)
{
    // Only lowercase letters reach Qt, so other notations that QColor::fromString reads, such as
    // its own '#aarrggbb', never bypass the CSS rules above.
    static const QRegularExpression letters(QStringLiteral("^[a-z]+$"));
    if (!letters.match(name).hasMatch())
        return std::nullopt;
    // The one name newer than Qt's table.
    if (name == u"rebeccapurple")
        return QColor(0x66, 0x33, 0x99);
    const QColor color = QColor::fromString(name);
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

} // namespace

std::optional<QColor> parseCssColor(const QString& text)
{
    // Case and surrounding space do not matter: "  RGB(0, 0, 0) " is black.
    const QString css = text.trimmed().toLower();
    if (css.startsWith(u'#'))
        return fromHex(QStringView(css).mid(1));
    // Captures the function name and everything between the outer parentheses.
    static const QRegularExpression function(QStringLiteral("^([a-z]+)\\((.*)\\)$"));
    const QRegularExpressionMatch match = function.match(css);
    if (match.hasMatch())
        return fromFunction(match.captured(1), match.captured(2));
    return fromName(css);
}

} // namespace velmora
