/*
 * Turns hour counts into display text and back, and supplies the local-calendar arithmetic behind
 * a week that starts on Monday. formatHours picks h:mm or two-decimal text by the time format and
 * yields a placeholder for a missing or non-finite value; formatElapsed adds the minutes a running
 * timer has gathered, reading its start with parseTimestampMs. parseHoursInput accepts what a user
 * types into an hours field: decimals with a point or one comma, h:mm, exponents and 0x, 0o or 0b
 * literals. The date helpers convert to local time first, so week bounds, day keys and labels
 * follow the user's zone.
 */
#include "Durations.h"

#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace velmora {
namespace {

// Shown for a missing or non-finite number of hours; formatHoursWithUnit compares against it to
// leave it without a unit.
const QString kNothing = QStringLiteral("\u2014");

// Halves go towards positive infinity. x - floor(x) is exact for doubles, so 0.49999999999999994 stays 0.
double roundHalfUp(double x)
{
    // Example: 2.5 gives 3, and -2.5 gives -2 because -2.5 minus -3 is 0.5.
    const double down = std::floor(x);
    return x - down >= 0.5 ? down + 1 : down;
}

// Adds one to a string of decimal digits.
void incrementDigits(std::string& digits)
{
    // Carries from the right: "129" becomes "130", and "999" runs out of digits as "000" and gains
    // a leading 1, becoming "1000".
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

QString groupThousands(const std::string& integerDigits)
{
    QString text;
    const auto count = static_cast<int>(integerDigits.size());
    for (int i = 0; i < count; ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: "1234567"
        // becomes "1,234,567".
        if (i > 0 && (count - i) % 3 == 0)
            text += QLatin1Char(',');
        text += QLatin1Char(integerDigits[static_cast<size_t>(i)]);
    }
    return text;
}

// Two fraction digits, rounded half away from zero on the shortest decimal text that reads back as the
// same double (so 1.005 gives 1.01, although the double itself lies just below 1.005).
QString formatDecimal(double value)
{
    std::array<char, 64> buffer{};
    // Shortest round-trip text in scientific form, of the magnitude only, so the sign is added at
    // the end; 1.005 yields "1.005e+00".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                      std::chars_format::scientific);
    const std::string text(buffer.data(), result.ptr);
    const auto e = text.find('e');
    std::string mantissa;
    // The mantissa keeps its digits without the point: "1005" for 1.005.
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            mantissa += text[i];
    const int exponent = std::stoi(text.substr(e + 1));

    // Value = 0.mantissa × 10^(exponent + 1): split it at the decimal point.
    const int pointAt = exponent + 1;
    std::string integerPart;
    std::string fraction;
    // pointAt at or below zero means the value is under 0.1: 0.004 ("4e-03", pointAt -2) gets
    // fraction "004" and integer "0".
    if (pointAt <= 0) {
        integerPart = "0";
        fraction = std::string(static_cast<size_t>(-pointAt), '0') + mantissa;
    } else if (static_cast<size_t>(pointAt) >= mantissa.size()) {
        integerPart = mantissa + std::string(static_cast<size_t>(pointAt) - mantissa.size(), '0');
    } else {
        integerPart = mantissa.substr(0, static_cast<size_t>(pointAt));
        fraction = mantissa.substr(static_cast<size_t>(pointAt));
    }
    // At least three fraction digits so the third can decide rounding; shorter fractions are
    // padded with zeros.
    fraction.resize(std::max<size_t>(fraction.size(), 3), '0');

    // The value in hundredths as one digit string: for 1.005 it is "100", and the third fraction
    // digit '5' carries it to "101", printed as 1.01. Only that third digit is looked at, so
    // 1.0049 stays 1.00.
    std::string hundredths = integerPart + fraction.substr(0, 2);
    if (fraction[2] >= '5')
        incrementDigits(hundredths);
    std::string integerDigits = hundredths.substr(0, hundredths.size() - 2);
    const auto firstNonZero = integerDigits.find_first_not_of('0');
    // Leading zeros left by the padding are dropped, leaving "0" when nothing else remains, as for
    // 0.004.
    integerDigits = firstNonZero == std::string::npos ? "0" : integerDigits.substr(firstNonZero);

    QString formatted = std::signbit(value) ? QStringLiteral("-") : QString();
    formatted += groupThousands(integerDigits);
    formatted += QLatin1Char('.');
    formatted += QLatin1String(hundredths.substr(hundredths.size() - 2).c_str());
    return formatted;
}

QString formatHoursMinutes(double value)
{
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    // Rounding to whole minutes comes before the split, so 0.999 hours (59.94 minutes) becomes 60
    // and prints as 1:00, never 0:60.
    const double minutes = roundHalfUp(std::fabs(value) * 60);
    if (!std::isfinite(minutes)) // hours so large that their minutes overflow are whole hours anyway
        return sign + QString::number(std::fabs(value), 'f', 0) + QStringLiteral(":00");
    // For 1.5 hours: 90 minutes, rest 30, whole hours 1, giving "1:30"; a negative value shows its
    // sign once, before the hours, as in "-0:15".
    const double restMinutes = std::fmod(minutes, 60);
    const double wholeHours = (minutes - restMinutes) / 60;
    return sign + QString::number(wholeHours, 'f', 0) + QLatin1Char(':') +
           QStringLiteral("%1").arg(static_cast<int>(restMinutes), 2, 10, QLatin1Char('0'));
}

// Whole minutes as an integer; values beyond what a double counts exactly are held there.
qint64 toWholeMinutes(double minutes)
{
    // 2^53 is where doubles stop counting whole numbers one by one; clamping there also keeps the
    // cast to qint64 in range, infinities included.
    constexpr double limit = 9'007'199'254'740'992.0; // 2^53
    // NaN would pass through clamp unchanged, so it is mapped to zero first.
    if (std::isnan(minutes))
        return 0;
    return static_cast<qint64>(std::clamp(minutes, -limit, limit));
}

// White space at the ends of typed text: the Unicode separators, tabs and line breaks, and the BOM.
bool isTrimmable(QChar c)
{
    // QChar::isSpace does not cover U+FEFF, so it is added here.
    return c.isSpace() || c.unicode() == 0xFEFF;
}

QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmable(text[begin]))
        ++begin;
    while (end > begin && isTrimmable(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<double> finite(double value)
{
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> parseRadixDigits(QStringView digits, int radix)
{
    double value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        // The caller's pattern has already checked the digits; setting bit 0x20 lowercases A to F,
        // so 'F' and 'f' both give 15 and "1F" in base 16 gives 31.
        const int digit = u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10;
        value = value * radix + digit;
    }
    // A long enough literal passes the largest double; finite turns that into nothing.
    return finite(value);
}

// Decimal order of magnitude of an unsigned decimal literal: positive when it is at least 1. Used only to
// tell an overflow from an underflow, which from_chars reports alike.
qint64 orderOfMagnitude(const QByteArray& literal)
{
    // Takes whichever of 'e' and 'E' is present, since indexOf gives -1 for the absent one.
    const qsizetype e = std::max(literal.indexOf('e'), literal.indexOf('E'));
    const QByteArray mantissa = e >= 0 ? literal.left(e) : literal;
    qint64 exponent = 0;
    if (e >= 0) {
        const QByteArray digits = literal.mid(e + 1);
        const bool negative = digits.startsWith('-');
        for (const char c : digits)
            if (c >= '0' && c <= '9')
                exponent = std::min<qint64>(exponent * 10 + (c - '0'), 1'000'000'000);
        exponent = negative ? -exponent : exponent;
    }
    const qsizetype point = mantissa.indexOf('.') >= 0 ? mantissa.indexOf('.') : mantissa.size();
    qsizetype firstSignificant = 0;
    while (firstSignificant < mantissa.size() &&
           (mantissa[firstSignificant] == '0' || mantissa[firstSignificant] == '.'))
        ++firstSignificant;
    // The place of the first significant digit: 1 for "1.5", 3 for "123", 0 for "0.5" and -2 for
    // "0.00123"; with the exponent, "1e400" gives 401 and "1e-400" gives -399.
    const qint64 position =
        firstSignificant < point ? point - firstSignificant : point - firstSignificant + 1;
    return position + exponent;
}

std::optional<double> parseDecimalLiteral(const QString& literal)
{
    QByteArray bytes = literal.toLatin1();
    bool negative = false;
    // from_chars does not take a leading '+', so either sign is removed here and put back on the
    // result.
    if (bytes.startsWith('+') || bytes.startsWith('-')) {
        negative = bytes[0] == '-';
        bytes.remove(0, 1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    // Anything left unread, such as a trailing letter, rejects the whole text.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    // from_chars reports too-large and too-small literals alike as out of range; the order of
    // magnitude tells them apart.
    if (error == std::errc::result_out_of_range) {
        if (orderOfMagnitude(bytes) > 0)
            return std::nullopt; // too large for a double
        value = 0;               // too small: reads as zero
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    return finite(negative ? -value : value);
}

} // namespace

QString formatHours(std::optional<double> hours, const QString& timeFormat)
{
    if (!hours || !std::isfinite(*hours))
        return kNothing;
    // Any format other than the hours-minutes one is shown as decimal.
    if (timeFormat == kHoursMinutesFormat)
        return formatHoursMinutes(*hours);
    return formatDecimal(*hours);
}

QString formatHoursWithUnit(std::optional<double> hours, const QString& timeFormat)
{
    const QString text = formatHours(hours, timeFormat);
    // The unit is only added for the decimal format; the placeholder and h:mm text stay bare, as
    // does decimal text produced for any other format string.
    if (text != kNothing && timeFormat == kDecimalFormat)
        return text + QLatin1Char('h');
    return text;
}

std::optional<qint64> parseTimestampMs(const QString& text)
{
    // Date, then 'T', 't' or a space, hours and minutes, optional seconds with an optional
    // fraction after a point or comma, then an optional zone: Z, or a signed offset written as hh,
    // hhmm or hh:mm, possibly after one space.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})[Tt ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]+))?)?)"
        R"( ?(?:([Zz])|([+-])([0-9]{2})(?::?([0-9]{2}))?)?$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) {
        return match.captured(group).toInt();
    };
    const QDate date(number(1), number(2), number(3));
    // Only the first three fraction digits count, padded on the right: ".5" is 500 ms and
    // ".123456" is 123 ms; missing seconds or fraction read as 0.
    const int milliseconds = match.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(number(4), number(5), number(6), milliseconds);
    // QDate and QTime reject impossible values such as a thirteenth month or a 25th hour.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (match.hasCaptured(8)) {
        return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    }
    if (match.hasCaptured(9)) {
        // A missing minutes part of the offset reads as 0, so "+05" is five hours.
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int offsetSeconds =
            (hours * 60 + minutes) * 60 * (match.captured(9) == QLatin1String("-") ? -1 : 1);
        // Subtracting the offset maps wall time to UTC: with "+02:00" the result lies 7,200,000 ms
        // before the same wall time read as UTC.
        return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - qint64(offsetSeconds) * 1000;
    }
    // Without a zone the text is read as local time, and a time QDateTime cannot place in the
    // local zone gives nothing.
    const QDateTime local(date, time);
    if (!local.isValid())
        return std::nullopt;
    return local.toMSecsSinceEpoch();
}

qint64 totalMinutes(double hours, const std::optional<QString>& timerStartedAt, qint64 nowMs)
{
    // Stored hours are counted to the nearest minute: 1.25 hours is 75.
    const qint64 base = toWholeMinutes(roundHalfUp(hours * 60));
    if (!timerStartedAt || timerStartedAt->isEmpty())
        return base;
    const auto startMs = parseTimestampMs(*timerStartedAt);
    // An unreadable start, or one not before now, leaves only the stored minutes.
    if (!startMs || nowMs <= *startMs)
        return base;
    // Whole elapsed minutes, truncated: a timer started 90 seconds ago turns 75 into 76.
    return base + (nowMs - *startMs) / 60000;
}

QString formatElapsed(double hours, const std::optional<QString>& timerStartedAt, qint64 nowMs,
                      const QString& timeFormat)
{
    // Back to hours for display: 76 minutes is 1.2666..., shown as 1.27 or 1:16.
    return formatHours(static_cast<double>(totalMinutes(hours, timerStartedAt, nowMs)) / 60, timeFormat);
}

std::optional<double> parseHoursInput(const QString& typed)
{
    QString text = trimmed(typed);
    // Only the first comma becomes a point, so "1,5" reads as 1.5 while "1,5,0" is rejected below.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    if (text.isEmpty())
        return std::nullopt;

    // h:mm with one or two minute digits up to 59: "1:30" is 1.5, "1:5" and "1:05" both add 5/60,
    // and "-1:30" is -1.5; "1:60" fails here and is then rejected by the colon test.
    static const QRegularExpression clock(QStringLiteral("^(-?)([0-9]+):([0-9]|[0-5][0-9])$"));
    if (const auto match = clock.match(text); match.hasMatch()) {
        const auto hours = parseDecimalLiteral(match.captured(2));
        if (!hours)
            return std::nullopt;
        const double value = *hours + match.captured(3).toInt() / 60.0;
        return match.captured(1).isEmpty() ? value : -value;
    }
    if (text.contains(QLatin1Char(':')))
        return std::nullopt;

    static const QRegularExpression decimal(
        QStringLiteral(R"(^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$)"));
    static const QRegularExpression radix(
        QStringLiteral("^0(?:([xX])([0-9a-fA-F]+)|([oO])([0-7]+)|([bB])([01]+))$"));
    // Decimal text with an optional sign, point and exponent: "1.5e2" is 150. Anything else can
    // only be a 0x, 0o or 0b literal, such as "0b101" for 5.
    if (decimal.match(text).hasMatch())
        return parseDecimalLiteral(text);
    if (const auto match = radix.match(text); match.hasMatch()) {
        if (match.hasCaptured(1))
            return parseRadixDigits(match.capturedView(2), 16);
        if (match.hasCaptured(3))
            return parseRadixDigits(match.capturedView(4), 8);
        return parseRadixDigits(match.capturedView(6), 2);
    }
    return std::nullopt;
}

QDateTime localDateTimeOf(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QDateTime weekStartOf(const QDateTime& date)
{
    const QDate day = date.toLocalTime().date();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday steps back two days to
    // Monday at midnight.
    return QDateTime(day.addDays(1 - day.dayOfWeek()), QTime(0, 0));
}

QDateTime weekEndOf(const QDateTime& date)
{
    const QDate day = date.toLocalTime().date();
    // Forward to Sunday, at the last millisecond of that day.
    return QDateTime(day.addDays(7 - day.dayOfWeek()), QTime(23, 59, 59, 999));
}

QDateTime addDays(const QDateTime& date, int days)
{
    const QDateTime local = date.toLocalTime();
    // Adding to the local date while keeping the wall-clock time holds the hour steady across a
    // daylight-saving change, where adding 24-hour spans would not.
    return QDateTime(local.date().addDays(days), local.time());
}

QDateTime addWeeks(const QDateTime& date, int weeks)
{
    return addDays(date, 7 * weeks);
}

QString toDateKey(const QDate& date)
{
    // Four-digit year, then two-digit month and day, joined by hyphens.
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString toDateKey(const QDateTime& date)
{
    return toDateKey(date.toLocalTime().date());
}

int todayIndex(qint64 nowMs)
{
    // 0 for Monday through 6 for Sunday, the same indexing as the dayIndex that isDayToday takes.
    return localDateTimeOf(nowMs).date().dayOfWeek() - 1;
}

bool isDayToday(const QDateTime& weekStart, int dayIndex, qint64 nowMs)
{
    return addDays(weekStart, dayIndex).date() == localDateTimeOf(nowMs).date();
}

QString monthLabel(const QDateTime& date)
{
    static const std::array<const char*, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QLatin1String(names[static_cast<size_t>(date.toLocalTime().date().month() - 1)]);
}

QString dayOfMonthLabel(const QDateTime& date)
{
    return QString::number(date.toLocalTime().date().day());
}

QString dayLabel(const QDateTime& date)
{
    static const std::array<const char*, 7> names = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const QDate day = date.toLocalTime().date();
    // Weekday abbreviation, day of month and month abbreviation, separated by spaces.
    return QLatin1String(names[static_cast<size_t>(day.dayOfWeek() - 1)]) + QLatin1Char(' ') +
           dayOfMonthLabel(date) + QLatin1Char(' ') + monthLabel(date);
}

} // namespace velmora
