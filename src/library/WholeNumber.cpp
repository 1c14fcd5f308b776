/*
 * Converts a database value to a signed 16-bit integer. toWholeNumber() picks the path by the
 * column's declared kind, or by the value's own type when the kind is Other. Whole numbers go
 * straight to the range check, while floating-point values and decimal texts are rounded first, so
 * 32767.4 fits and 32767.5 does not. A failure carries the value 0 and the text as read, so
 * callers must look at the outcome before the value.
 */
#include "library/WholeNumber.h"

#include <cmath>
#include <limits>

namespace lexivox::library {

namespace {

constexpr qint64 kMin = std::numeric_limits<qint16>::min();
constexpr qint64 kMax = std::numeric_limits<qint16>::max();

WholeNumber inRange(qint64 n, QString shown)
{
    // Checked while still 64 bits wide; after the cast an excess could no longer be seen.
    if (n < kMin || n > kMax)
        return {WholeNumber::Outcome::OutOfRange, 0, std::move(shown)};
    return {WholeNumber::Outcome::Ok, static_cast<qint16>(n), std::move(shown)};
}

WholeNumber fromDouble(double d, QString shown)
{
    // NaN counts as OutOfRange here, like the infinities, not as NotANumber.
    if (!std::isfinite(d))
        return {WholeNumber::Outcome::OutOfRange, 0, std::move(shown)};
    // Half to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -2.5 -> -2.
    double rounded = std::floor(d);
    // floor() goes down for negatives too, so rest is never negative: -2.5 gives -3 and 0.5, and
    // the odd -3 moves up to -2. fmod(-3, 2) is -1, hence the comparison with 0 instead of 1.
    const double rest = d - rounded;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(rounded, 2.0) != 0.0))
        rounded += 1.0;
    // Compared as doubles, because casting a double that qint16 can't hold is undefined.
    if (rounded < static_cast<double>(kMin) || rounded > static_cast<double>(kMax))
        return {WholeNumber::Outcome::OutOfRange, 0, std::move(shown)};
    return {WholeNumber::Outcome::Ok, static_cast<qint16>(rounded), std::move(shown)};
}

// A decimal text as the reader gives Currency and Decimal ("-12.5000"),
// rounded half to even on its exact digits, without going through binary.
WholeNumber fromDecimalText(const QString &text)
{
    QStringView digits(text);
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+'))
        digits = digits.mid(1);
    const qsizetype point = digits.indexOf(u'.');
    QStringView whole = point < 0 ? digits : digits.left(point);
    const QStringView fraction = point < 0 ? QStringView() : digits.mid(point + 1);
    const auto allDigits = [](QStringView part) {
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
        }
        return true;
    };
    // One side of the point may be empty, so ".5" and "5." pass, but "" and "." do not.
    if ((whole.isEmpty() && fraction.isEmpty()) || !allDigits(whole) || !allDigits(fraction))
        return {WholeNumber::Outcome::NotANumber, 0, text};
    // Leading zeros must go before the length test, or "00000012" would count as too large; one
    // digit is kept.
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole = whole.mid(1);
    // Far beyond 16 bits: no need to add it up.
    if (whole.size() > 6)
        return {WholeNumber::Outcome::OutOfRange, 0, text};
    qint64 magnitude = whole.isEmpty() ? 0 : whole.toLongLong();
    if (!fraction.isEmpty()) {
        const QChar first = fraction.at(0);
        bool beyondHalf = first > u'5';
        // "12.5000" is exactly half and stays 12, "13.5" becomes 14, and "12.5001" becomes 13.
        if (first == u'5') {
            beyondHalf = false;
            for (QChar c : fraction.mid(1))
                beyondHalf = beyondHalf || c != u'0';
            // Exactly half: to the even neighbour.
            if (!beyondHalf && magnitude % 2 != 0)
                beyondHalf = true;
        }
        if (beyondHalf)
            ++magnitude;
    }
    return inRange(negative ? -magnitude : magnitude, text);
}

} // namespace

WholeNumber toWholeNumber(const QVariant &value, jet::ColumnKind kind)
{
    // The common case, a whole-number column in range, needs no text.
    if (kind == jet::ColumnKind::Byte || kind == jet::ColumnKind::Integer || kind == jet::ColumnKind::LongInteger) {
        const qint64 n = value.toLongLong();
        // Out of range falls through to the switch, which adds the text for the message.
        if (n >= kMin && n <= kMax)
            return {WholeNumber::Outcome::Ok, static_cast<qint16>(n), {}};
    }
    const QString shown = value.toString();
    switch (kind) {
    case jet::ColumnKind::Boolean:
        return {WholeNumber::Outcome::Ok, static_cast<qint16>(value.toLongLong() != 0 ? -1 : 0), shown};
    case jet::ColumnKind::Byte:
    case jet::ColumnKind::Integer:
    case jet::ColumnKind::LongInteger:
        return inRange(value.toLongLong(), shown);
    case jet::ColumnKind::Single:
    case jet::ColumnKind::Double:
        return fromDouble(value.toDouble(), shown);
    case jet::ColumnKind::Currency:
    case jet::ColumnKind::Numeric:
        return fromDecimalText(shown);
    case jet::ColumnKind::DateTime:
    case jet::ColumnKind::Binary:
    case jet::ColumnKind::Text:
    case jet::ColumnKind::OleObject:
    case jet::ColumnKind::Memo:
    case jet::ColumnKind::Guid:
        return {WholeNumber::Outcome::NotANumber, 0, shown};
    case jet::ColumnKind::Other:
        break;
    }
    // Reached only for kind Other; a string ends as NotANumber even if it holds digits.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return {WholeNumber::Outcome::Ok, static_cast<qint16>(value.toBool() ? -1 : 0), shown};
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UChar:
        return inRange(value.toLongLong(), shown);
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble(), shown);
    default:
        return {WholeNumber::Outcome::NotANumber, 0, shown};
    }
}

} // namespace lexivox::library
