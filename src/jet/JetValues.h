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

// What the text of a Jet 3 file says about its code page, from the runs of
// bytes 80-FF of each text. A run that pairs up as GB2312 characters is
// evidence for 936, weighed by where its pairs fall (lead bytes B0-D7 are the
// common hanzi of level 1, the symbols and level 2 weigh half) and by its
// length: two characters or more in a row weigh double, a character alone
// half, and a lone pair inside a Latin word ("AÇÃO", "CRÉÉE", "créée") counts
// as two accented letters. Every other high byte is evidence for a Western
// code page.
struct HighByteCount
{
    qint64 gbPairs = 0;        // every GB2312 pair of the GB2312 runs
    qint64 pairsInRuns = 0;    // of them, those of runs of two or more
    qint64 otherHighBytes = 0; // high bytes of other runs, lone pairs in Latin words too
    double gbWeight = 0;
    double westernWeight = 0;
    void add(QByteArrayView text);
};

// GB2312 wins when its evidence is at least that of one character pair in a
// row (or two alone) and outweighs the Western evidence this many times.
inline constexpr double kGbLeastWeight = 1.0;
inline constexpr double kGbOutweighs = 4.0;

// Access writes 1252 into the header of Chinese Jet 3 files as well, so a
// header of 1252 (or a code page we do not know) is outvoted by text that is
// clearly GB2312 (936); any other known code page in the header is believed.
// `forced` (not 0) wins over everything.
CodePageChoice chooseJet3CodePage(int headerCodePage, const HighByteCount &text, int forced = 0);

} // namespace lexivox::jet
