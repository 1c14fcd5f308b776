#pragma once

// Pure decoders of the values a Jet row holds: every function here takes the
// bytes of one value as stored and knows nothing of pages or files.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace lexivox::jet {

// A decimal with `scale` digits after the point from its unscaled magnitude
// (decimal digits, most significant first); no sign on zero.
QString decimalText(bool negative, QString digits, int scale);

// Currency: a signed 64-bit count of ten-thousandths.
QString currencyText(qint64 unscaled);

// Numeric (17 bytes): a sign byte (0x80 = negative), then a 128-bit magnitude
// as four 32-bit little-endian words, the most significant first. nullopt
// when fewer than 17 bytes are given.
std::optional<QString> numericText(QByteArrayView bytes, int scale);

// A replication id (16 bytes) as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
std::optional<QString> guidText(QByteArrayView bytes);

// Days since 1899-12-30; the fraction is the time of day, also for dates before
// that day (-1.25 is 1899-12-29 06:00). Given as UTC (the file has no zone).
// An invalid QDateTime for values no calendar holds.
QDateTime dateTimeOf(double days);

// Jet 4 text: UTF-16LE, or the compressed form that starts with FF FE (one
// byte a character; a 00 byte switches to two bytes a character and back).
// Never a null QString: an empty text is a value.
QString jet4Text(QByteArrayView bytes);

// Jet 3 text in a code page (see codecNameForCodePage); bytes the code page
// does not map become U+FFFD. Never a null QString.
QString jet3Text(QByteArrayView bytes, int codePage);

// The 12-byte head of a Memo or OLE value.
struct LongValueHead
{
    enum class Where
    {
        Inline, // the data follows the head in the row
        OneRow, // the data is one long-value row
        Chain,  // rows each starting with the next row's pointer
    };
    Where where = Where::Inline;
    qint64 length = 0;   // bytes of data
    quint32 pageRow = 0; // the (first) row: page << 8 | row
};
inline constexpr int kLongValueHeadBytes = 12;
// nullopt for fewer than 12 bytes, unknown flags, or an inline length that
// does not match the bytes that follow.
std::optional<LongValueHead> longValueHead(QByteArrayView bytes);

// Which code page a Jet 3 file's text is read in, and why.
struct CodePageChoice
{
    int codePage = 1252;
    QString reason; // for --verbose and the check report
};

// What the text of a Jet 3 file says about its code page: pairs of bytes both
// in A1-FE (a GB2312 character) against the other bytes of 80-FF.
struct HighByteCount
{
    qint64 gbPairs = 0;
    qint64 otherHighBytes = 0;
    void add(QByteArrayView text);
};

// The least number of GB2312 pairs that can outvote the header, and the share
// of the high bytes they must make up.
inline constexpr qint64 kMinGbPairs = 4;
inline constexpr double kGbMajority = 0.8;

// Access writes 1252 into the header of Chinese Jet 3 files as well, so a
// header of 1252 (or a code page we do not know) is outvoted by text that is
// clearly GB2312 (936); any other known code page in the header is believed.
// `forced` (not 0) wins over everything.
CodePageChoice chooseJet3CodePage(int headerCodePage, const HighByteCount &text, int forced = 0);

} // namespace lexivox::jet
