#include "authoring/WordList.h"
#include "authoring/Translate.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>

// How the bytes of a word list are read as text: a byte order mark, a
// forced encoding, or UTF-8 where the whole file is valid and GB18030 where
// it is not.
namespace lexivox::authoring {
namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");
const QByteArray kUtf16BeBom("\xFE\xFF");

struct Decoding
{
    QString text;
    int badLine = 0; // 0: the whole text decoded
};

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
// (Qt's decoder replaces some bad sequences without reporting them.) Returns
// the offset of the first bad byte, or -1.
qsizetype firstBadUtf8(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const std::uint8_t lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        if (i + length > size)
            return i;
        for (int k = 1; k < length; ++k) {
            const std::uint8_t b = data[i + k];
            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
                return i;
        }
        i += length;
    }
    return -1;
}

// The structure of GB18030: ASCII; two bytes, 81-FE then 40-7E or 80-FE;
// four bytes, 81-FE 30-39 81-FE 30-39. Every such sequence decodes. (ICU's
// decoder through Qt does not report every bad one.) The offset of the first
// bad byte, or -1.
qsizetype firstBadGb18030(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const qsizetype size = bytes.size();
    const auto in = [](std::uint8_t b, int low, int high) { return b >= low && b <= high; };
    for (qsizetype i = 0; i < size;) {
        const std::uint8_t lead = data[i];
        if (lead < 0x80) {
            ++i;
        } else if (!in(lead, 0x81, 0xFE) || i + 1 >= size) {
            return i;
        } else if (in(data[i + 1], 0x30, 0x39)) {
            if (i + 3 >= size || !in(data[i + 2], 0x81, 0xFE) || !in(data[i + 3], 0x30, 0x39))
                return i;
            i += 4;
        } else if (in(data[i + 1], 0x40, 0x7E) || in(data[i + 1], 0x80, 0xFE)) {
            i += 2;
        } else {
            return i;
        }
    }
    return -1;
}

// The first unpaired surrogate of a decoded text, or -1.
qsizetype firstLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return i;
    }
    return -1;
}

// Decodes `bytes` (without a byte order mark); on an error gives the line of
// the first bad byte.
Decoding decode(const QByteArray &bytes, TextEncoding encoding, bool bigEndian)
{
    const auto lineAt = [&bytes](qsizetype offset) { return int(bytes.left(offset).count('\n')) + 1; };
    switch (encoding) {
    case TextEncoding::Utf8: {
        const qsizetype bad = firstBadUtf8(bytes);
        if (bad >= 0)
            return {QString(), lineAt(bad)};
        return {QString::fromUtf8(bytes), 0};
    }
    case TextEncoding::Utf16: {
        QStringDecoder decoder(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                               QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes.left(bytes.size() / 2 * 2));
        qsizetype bad = firstLoneSurrogate(text);
        if (bad < 0 && bytes.size() % 2 != 0)
            bad = text.size();
        if (bad >= 0)
            return {QString(), int(QStringView(text).left(bad).count(u'\n')) + 1};
        return {text, 0};
    }
    case TextEncoding::Gb18030: {
        const qsizetype bad = firstBadGb18030(bytes);
        if (bad >= 0)
            return {QString(), lineAt(bad)};
        // From ICU; Qt's own converters know only Unicode and Latin-1.
        QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
        return {decoder.decode(bytes), 0};
    }
    }
    return {};
}

struct GbEvidence
{
    int pairs = 0;     // two-byte characters
    int highPairs = 0; // of which both bytes lie in A1-FE
};

GbEvidence gbEvidence(const QByteArray &bytes)
{
    GbEvidence evidence;
    const auto byte = [&bytes](qsizetype i) { return i < bytes.size() ? std::uint8_t(bytes[i]) : 0; };
    for (qsizetype i = 0; i < bytes.size();) {
        const std::uint8_t lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const std::uint8_t trail = byte(i + 1);
        if (lead >= 0x81 && lead <= 0xFE && trail >= 0x30 && trail <= 0x39) {
            i += 4; // a four-byte GB18030 sequence
            continue;
        }
        ++evidence.pairs;
        if (lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE)
            ++evidence.highPairs;
        i += 2;
    }
    return evidence;
}

const char *const kSaveHint =
    QT_TRANSLATE_NOOP("lexivox::authoring", "save the list as UTF-8 (\"CSV UTF-8\" or \"Unicode text\" in the "
                                            "spreadsheet's Save As) or name its encoding with --encoding");

} // namespace

std::optional<TextEncoding> textEncodingFromName(const QString &name)
{
    const QString n = name.trimmed().toLower().remove(u'-').remove(u'_');
    if (n == QLatin1String("utf8"))
        return TextEncoding::Utf8;
    if (n == QLatin1String("utf16"))
        return TextEncoding::Utf16;
    if (n == QLatin1String("gbk") || n == QLatin1String("gb18030") || n == QLatin1String("gb2312") ||
        n == QLatin1String("cp936") || n == QLatin1String("ansi"))
        return TextEncoding::Gb18030;
    return std::nullopt;
}

QString textEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16:
        return QStringLiteral("UTF-16");
    case TextEncoding::Gb18030:
        return QStringLiteral("GBK/GB18030");
    }
    return {};
}

namespace {

// An encoding as the teacher's programs call it.
QString plainEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16:
        return tr("Unicode (UTF-16)");
    case TextEncoding::Gb18030:
        return tr("GBK (简体中文 Windows)");
    }
    return {};
}

} // namespace

QString textEncodingNames()
{
    return QStringLiteral("utf-8, utf-16, gbk (also gb18030, gb2312, cp936)");
}

namespace {

DecodedText failedDecoding(int line, const QString &problem, const QString &hint)
{
    DecodedText result;
    result.badLine = line;
    result.problem = problem;
    result.hint = hint;
    return result;
}

DecodedText notValid(int line, TextEncoding encoding, const QString &why)
{
    return failedDecoding(line, tr("the text is not valid %1 (%2)").arg(textEncodingName(encoding), why),
                          tr(kSaveHint));
}

DecodedText decoded(const QString &text, TextEncoding encoding, const QString &plain, const QString &reason)
{
    return DecodedText{text, encoding, plain, reason, 0, {}, {}};
}

// The byte order mark a text starts with, if any.
struct ByteOrderMark
{
    std::optional<TextEncoding> encoding;
    qsizetype length = 0;
    bool bigEndian = false;
};

ByteOrderMark byteOrderMarkOf(const QByteArray &bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return {TextEncoding::Utf8, 3, false};
    if (bytes.startsWith(kUtf16LeBom) || bytes.startsWith(kUtf16BeBom))
        return {TextEncoding::Utf16, 2, bytes.startsWith(kUtf16BeBom)};
    return {};
}

// In the encoding --encoding names (its own byte order mark left out).
DecodedText decodeForced(const QByteArray &bytes, const ByteOrderMark &mark, TextEncoding encoding)
{
    const qsizetype skip = mark.encoding == encoding ? mark.length : 0;
    const Decoding decoding = decode(bytes.mid(skip), encoding, mark.bigEndian && skip > 0);
    if (decoding.badLine)
        return notValid(decoding.badLine, encoding, tr("as --encoding asks"));
    return decoded(decoding.text, encoding, tr("%1, as --encoding says").arg(plainEncodingName(encoding)),
                   tr("--encoding says so"));
}

// In the encoding its byte order mark names.
DecodedText decodeMarked(const QByteArray &bytes, const ByteOrderMark &mark)
{
    const TextEncoding encoding = *mark.encoding;
    const Decoding decoding = decode(bytes.mid(mark.length), encoding, mark.bigEndian);
    const QString why =
        tr("its byte order mark says %1%2")
            .arg(textEncodingName(encoding), encoding == TextEncoding::Utf16
                                                 ? (mark.bigEndian ? tr(", big-endian") : tr(", little-endian"))
                                                 : QString());
    if (decoding.badLine)
        return notValid(decoding.badLine, encoding, why);
    const QString plain = encoding == TextEncoding::Utf8
                              ? tr("UTF-8, marked so at its start, as Excel saves \"CSV UTF-8\"")
                              : tr("Unicode (UTF-16), as Excel saves \"Unicode text\"");
    return decoded(decoding.text, encoding, plain, why);
}

// A text without a mark that is not UTF-8 (from `utf8BadLine` on): GBK when it
// decodes as such and reads as Chinese text does.
DecodedText decodeAsGb(const QByteArray &bytes, int utf8BadLine)
{
    const GbEvidence evidence = gbEvidence(bytes);
    const Decoding gb = decode(bytes, TextEncoding::Gb18030, false);
    // GB2312 text has both bytes of every pair in A1-FE; GBK's additions, rare
    // in word lists, leave that range. UTF-8 Chinese read as GBK pairs, as in
    // a list that mixes both, lands there only about half of the time.
    const bool chineseLike = evidence.highPairs > 0 && evidence.highPairs * 10 >= evidence.pairs * 9;
    if (!gb.badLine && chineseLike) {
        return decoded(gb.text, TextEncoding::Gb18030, tr("GBK (简体中文 Windows), as Excel and WPS save it in China"),
                       tr("it is not valid UTF-8 (from line %1), the whole file decodes as GB18030 and %2 of its "
                          "%3 two-byte characters lie in A1-FE as Chinese text does")
                           .arg(utf8BadLine)
                           .arg(evidence.highPairs)
                           .arg(evidence.pairs));
    }
    QString gbWhy;
    if (gb.badLine)
        gbWhy = tr("nor GBK/GB18030 (line %1 does not decode)").arg(gb.badLine);
    else
        gbWhy = tr("and does not look like GBK: only %1 of its %2 two-byte characters lie in A1-FE, "
                   "as Chinese text's do; it may be a Western \"ANSI\" text")
                    .arg(evidence.highPairs)
                    .arg(evidence.pairs);
    return failedDecoding(utf8BadLine, tr("the text is not valid UTF-8 %1").arg(gbWhy), tr(kSaveHint));
}

} // namespace

DecodedText decodeWordListBytes(const QByteArray &bytes, std::optional<TextEncoding> forced)
{
    const ByteOrderMark mark = byteOrderMarkOf(bytes);
    if (forced)
        return decodeForced(bytes, mark, *forced);
    if (mark.encoding)
        return decodeMarked(bytes, mark);
    if (bytes.contains('\0')) {
        const int line = int(bytes.left(bytes.indexOf('\0')).count('\n')) + 1;
        return failedDecoding(line, tr("the text holds NUL bytes, as UTF-16 without a byte order mark does"),
                              tr("save it with a byte order mark, or give --encoding utf-16"));
    }
    const Decoding utf8 = decode(bytes, TextEncoding::Utf8, false);
    if (utf8.badLine)
        return decodeAsGb(bytes, utf8.badLine);
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return std::uint8_t(c) < 0x80; });
    return decoded(
        utf8.text, TextEncoding::Utf8,
        ascii ? tr("plain English letters (ASCII), which read the same in every encoding") : QStringLiteral("UTF-8"),
        ascii ? tr("it is plain ASCII, which reads the same in every encoding") : tr("the whole file is valid UTF-8"));
}

} // namespace lexivox::authoring
