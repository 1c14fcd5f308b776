#include "jet/JetValues.h"

#include "jet/JetFormat.h"
#include "jet/JetHeader.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lexivox::jet {
namespace {

QString nonNull(QString text)
{
    // An empty text is a value, not NULL: keep it a non-null QString.
    if (text.isNull())
        return QStringLiteral("");
    return text;
}

// The weight of a GB2312 character by its lead byte: level 1 (the common
// hanzi) 1, the symbols and level 2 one half; 0 when the two bytes are no
// GB2312 character.
double gbPairWeight(uchar lead, uchar trail)
{
    if (trail < 0xA1 || trail > 0xFE)
        return 0;
    if (lead >= 0xB0 && lead <= 0xD7)
        return 1;
    if ((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xD8 && lead <= 0xF7))
        return 0.5;
    return 0;
}

bool asciiLetter(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

QString decimalText(bool negative, QString digits, int scale)
{
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    const bool zero = digits == QStringLiteral("0");
    if (scale > 0) {
        if (digits.size() <= scale)
            digits = QString(scale + 1 - digits.size(), u'0') + digits;
        digits.insert(digits.size() - scale, u'.');
    }
    return (negative && !zero) ? u'-' + digits : digits;
}

QString currencyText(qint64 unscaled)
{
    const bool negative = unscaled < 0;
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(unscaled) : static_cast<quint64>(unscaled);
    return decimalText(negative, QString::number(magnitude), 4);
}

std::optional<QString> numericText(QByteArrayView bytes, int scale)
{
    if (bytes.size() < 17)
        return std::nullopt;
    const uchar *p = bytesOf(bytes);
    quint32 words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = little<quint32>(p + 1 + 4 * i);
    // Long division by ten, most significant word first.
    QString reversed;
    bool any = true;
    while (any) {
        quint64 remainder = 0;
        any = false;
        for (quint32 &word : words) {
            const quint64 current = (remainder << 32) | word;
            word = static_cast<quint32>(current / 10);
            remainder = current % 10;
            any = any || word != 0;
        }
        reversed.append(QChar(static_cast<char16_t>(u'0' + remainder)));
    }
    std::reverse(reversed.begin(), reversed.end());
    return decimalText((p[0] & 0x80) != 0, reversed, scale);
}

std::optional<QString> guidText(QByteArrayView bytes)
{
    if (bytes.size() < 16)
        return std::nullopt;
    const uchar *p = bytesOf(bytes);
    QString text = QStringLiteral("{%1-%2-%3-")
                       .arg(little<quint32>(p), 8, 16, QChar(u'0'))
                       .arg(little<quint16>(p + 4), 4, 16, QChar(u'0'))
                       .arg(little<quint16>(p + 6), 4, 16, QChar(u'0'));
    for (int i = 8; i < 16; ++i) {
        if (i == 10)
            text.append(u'-');
        text.append(QStringLiteral("%1").arg(uint(p[i]), 2, 16, QChar(u'0')));
    }
    return text.toUpper() + u'}';
}

QDateTime dateTimeOf(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return {};
    const double whole = std::trunc(days);
    auto msecs = static_cast<qint64>(std::llround(std::fabs(days - whole) * 86400000.0));
    QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    if (msecs >= 86400000) {
        msecs -= 86400000;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)), Qt::UTC);
}

QString jet4Text(QByteArrayView bytes)
{
    const uchar *p = bytesOf(bytes);
    const qsizetype size = bytes.size();
    if (size < 2)
        return QStringLiteral(""); // not even one character (and no bytes to copy)
    if (p[0] == 0xFF && p[1] == 0xFE) {
        QString text(size - 2, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        qsizetype length = 0;
        bool oneByte = true;
        qsizetype i = 2;
        while (i < size) {
            if (p[i] == 0) {
                oneByte = !oneByte;
                ++i;
            } else if (oneByte) {
                out[length++] = static_cast<char16_t>(p[i]);
                ++i;
            } else if (i + 1 < size) {
                out[length++] = little<char16_t>(p + i);
                i += 2;
            } else {
                break;
            }
        }
        text.truncate(length);
        return nonNull(std::move(text));
    }
    QString text(size / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(p, size / 2, text.data());
    return nonNull(std::move(text));
}

std::optional<LongValueHead> longValueHead(QByteArrayView bytes)
{
    if (bytes.size() < kLongValueHeadBytes)
        return std::nullopt;
    const uchar *p = bytesOf(bytes);
    const quint32 head = little<quint32>(p);
    LongValueHead value;
    value.length = head & 0x00FFFFFF;
    value.pageRow = little<quint32>(p + 4);
    switch (head >> 24) {
    case 0x80:
        value.where = LongValueHead::Where::Inline;
        if (value.length > bytes.size() - kLongValueHeadBytes)
            return std::nullopt;
        break;
    case 0x40:
        value.where = LongValueHead::Where::OneRow;
        break;
    case 0x00:
        value.where = LongValueHead::Where::Chain;
        break;
    default:
        return std::nullopt;
    }
    return value;
}

void HighByteCount::add(QByteArrayView text)
{
    const uchar *p = bytesOf(text);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && p[end] >= 0x80)
            ++end;
        const qsizetype length = end - i;
        double weight = 0;
        bool pairs = length % 2 == 0;
        for (qsizetype k = i; pairs && k < end; k += 2) {
            const double w = gbPairWeight(p[k], p[k + 1]);
            pairs = w > 0;
            weight += w;
        }
        const bool inLatinWord = (i > 0 && asciiLetter(p[i - 1])) || (end < size && asciiLetter(p[end]));
        if (!pairs || (length == 2 && inLatinWord)) {
            otherHighBytes += length;
            westernWeight += double(length);
        } else {
            gbPairs += length / 2;
            if (length > 2)
                pairsInRuns += length / 2;
            gbWeight += length > 2 ? 2 * weight : weight / 2;
        }
        i = end;
    }
}

CodePageChoice chooseJet3CodePage(int headerCodePage, const HighByteCount &text, int forced)
{
    if (forced != 0)
        return {forced, QCoreApplication::translate("lexivox::jet", "code page %1, as the setting says").arg(forced)};
    const bool ambiguous = headerCodePage == 1252 || codecNameForCodePage(headerCodePage).isEmpty();
    if (!ambiguous)
        return {
            headerCodePage,
            QCoreApplication::translate("lexivox::jet", "code page %1, as the file's header says").arg(headerCodePage)};
    const QString weighed =
        QCoreApplication::translate("lexivox::jet",
                                    "GB2312 pairs in its text: %1, %2 of them two or more in a row; they weigh "
                                    "%3 against %4 for the %5 other high bytes")
            .arg(text.gbPairs)
            .arg(text.pairsInRuns)
            .arg(text.gbWeight, 0, 'f', 1)
            .arg(text.westernWeight, 0, 'f', 1)
            .arg(text.otherHighBytes);
    if (text.gbWeight >= kGbLeastWeight && text.gbWeight >= kGbOutweighs * text.westernWeight)
        return {936, QCoreApplication::translate("lexivox::jet", "code page 936 (the header says %1, but %2)")
                         .arg(headerCodePage)
                         .arg(weighed)};
    return {1252, QCoreApplication::translate("lexivox::jet", "code page 1252 (the header says %1; %2)")
                      .arg(headerCodePage)
                      .arg(weighed)};
}

} // namespace lexivox::jet
