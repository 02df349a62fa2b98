// libFuzzer target for the typed-hours parser, the timestamp reader and the duration formatters.
// Build with clang and -DVELMORA_FUZZ=ON, then run ./fuzz_durations.
#include "ui/core/Durations.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Prints the broken property and aborts, which libFuzzer records as a crash and keeps the input.
void check(bool condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "fuzz_durations: %s\n", what);
        abort();
    }
}

} // namespace

// The bytes are first read as UTF-8 text for the parser and the timestamp reader, then, when at
// least eight are given, reused as a raw double for the formatters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velmora;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto hours = parseHoursInput(text))
        check(std::isfinite(*hours), "parsed hours are not finite");
    (void)totalMinutes(1.5, text, 1'765'000'000'000);

    if (size < sizeof(double))
        return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    // Infinities and NaN are left out; only finite values have a fixed output shape.
    if (!std::isfinite(value))
        return 0;

    // Decimal text: optional minus, comma-grouped thousands, exactly two decimals; clock text:
    // hours, colon, minutes 00 to 59.
    static const QRegularExpression decimal(QStringLiteral(R"(^-?[0-9]{1,3}(,[0-9]{3})*\.[0-9]{2}$)"));
    static const QRegularExpression clock(QStringLiteral(R"(^-?[0-9]+:[0-5][0-9]$)"));
    const QString asDecimal = formatHours(value, kDecimalFormat);
    check(decimal.match(asDecimal).hasMatch(), "decimal text has the wrong shape");
    check(clock.match(formatHours(value, kHoursMinutesFormat)).hasMatch(), "clock text has the wrong shape");
    // Uses signbit, so negative zero must also print with a minus.
    check(asDecimal.startsWith(QLatin1Char('-')) == std::signbit(value), "decimal sign differs");

    // Below 1e12 the decimal text, commas removed, must parse back within half a hundredth plus a
    // relative margin for double rounding.
    if (std::fabs(value) < 1e12) {
        QString plain = asDecimal;
        plain.remove(QLatin1Char(','));
        const auto reread = parseHoursInput(plain);
        check(reread.has_value(), "decimal text does not parse back");
        check(std::fabs(*reread - value) <= 0.005 + 1e-9 * std::fabs(value),
              "decimal text is off by more than half a cent");
    }
    return 0;
}
