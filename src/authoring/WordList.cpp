#include "authoring/WordList.h"
#include "authoring/Translate.h"

#include "authoring/FieldEscapes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>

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

QStringList wordColumnNames(WordColumn column)
{
    switch (column) {
    case WordColumn::Book:
        return {QStringLiteral("book"), QStringLiteral("教材"), QStringLiteral("书"), QStringLiteral("册")};
    case WordColumn::Unit:
        return {QStringLiteral("unit"), QStringLiteral("单元"), QStringLiteral("课"), QStringLiteral("课文")};
    case WordColumn::English:
        return {QStringLiteral("english"), QStringLiteral("英文"), QStringLiteral("单词"), QStringLiteral("英语")};
    case WordColumn::Chinese:
        return {QStringLiteral("chinese"), QStringLiteral("中文"), QStringLiteral("释义"), QStringLiteral("意思"),
                QStringLiteral("中文意思")};
    case WordColumn::BookNumber:
        return {QStringLiteral("bookNumber")};
    case WordColumn::UnitNumber:
        return {QStringLiteral("unitNumber")};
    }
    return {};
}

namespace {

QString headerKey(const QString &name)
{
    QString key;
    for (const QChar c : name) {
        if (!c.isSpace())
            key += c;
    }
    return key.toCaseFolded();
}

} // namespace

std::optional<WordColumn> wordColumnOfName(const QString &name)
{
    const QString key = headerKey(name);
    for (int c = 0; c < kWordColumnCount; ++c) {
        for (const QString &known : wordColumnNames(WordColumn(c))) {
            if (known.toCaseFolded() == key)
                return WordColumn(c);
        }
    }
    return std::nullopt;
}

QString wordColumnName(WordColumn column)
{
    switch (column) {
    case WordColumn::Book:
        return QCoreApplication::translate("lexivox::authoring", "book", "header column");
    case WordColumn::Unit:
        return QCoreApplication::translate("lexivox::authoring", "unit", "header column");
    case WordColumn::English:
        return QCoreApplication::translate("lexivox::authoring", "english", "header column");
    case WordColumn::Chinese:
        return QCoreApplication::translate("lexivox::authoring", "chinese", "header column");
    case WordColumn::BookNumber:
        return QStringLiteral("bookNumber");
    case WordColumn::UnitNumber:
        return QStringLiteral("unitNumber");
    }
    return {};
}

WordListHeader readWordListHeader(const QStringList &fields)
{
    WordListHeader header;
    for (int i = 0; i < int(fields.size()); ++i) {
        const std::optional<WordColumn> column = wordColumnOfName(fields[i]);
        if (!column) {
            header.unknown.push_back(i);
            continue;
        }
        int &index = header.index[int(*column)];
        if (index < 0) {
            index = i;
            continue;
        }
        auto twice = std::find_if(header.twice.begin(), header.twice.end(),
                                  [&column](const WordListHeader::Twice &t) { return t.column == *column; });
        if (twice == header.twice.end())
            header.twice.push_back({*column, {index, i}});
        else
            twice->fields.push_back(i);
    }
    for (int c = 0; c < kRequiredWordColumns; ++c) {
        if (header.index[c] < 0)
            header.missing.push_back(WordColumn(c));
    }
    return header;
}

QString lineOf(const QString &file, int line)
{
    return tr("%1 line %2").arg(file).arg(line);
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

namespace {

// Where splitRecords() stands in the text.
struct TextCursor
{
    const QString &text;
    qsizetype i = 0;
    int line = 1;

    qsizetype size() const { return text.size(); }
};

// A quoted field from just after its opening quote; a doubled quote is one.
// Text after the closing quote is kept, as spreadsheets do. False when the
// line ends before the closing quote.
bool readQuoted(TextCursor &at, QString &field)
{
    const QString &text = at.text;
    const qsizetype size = at.size();
    ++at.i;
    while (at.i < size && text[at.i] != u'\n' && text[at.i] != u'\r') {
        if (text[at.i] == u'"') {
            if (at.i + 1 < size && text[at.i + 1] == u'"') {
                field += u'"';
                at.i += 2;
                continue;
            }
            ++at.i;
            return true;
        }
        field += text[at.i++];
    }
    return false;
}

// The fields of one line, up to and past its line end. False when a quoted
// field does not close on it.
bool readFields(TextCursor &at, QChar separator, bool quoted, QStringList &fields)
{
    const QString &text = at.text;
    const qsizetype size = at.size();
    const QChar *data = text.constData();
    QString field;
    while (at.i < size) {
        const QChar c = text[at.i];
        if (quoted && c == u'"' && field.isEmpty()) {
            if (!readQuoted(at, field))
                return false;
        } else if (c == separator) {
            fields.append(field);
            field.clear();
            ++at.i;
        } else if (c == u'\n') {
            ++at.i;
            break;
        } else if (c == u'\r' && at.i + 1 < size && text[at.i + 1] == u'\n') {
            at.i += 2;
            break;
        } else {
            // The plain characters up to the next separator or line end, at once.
            qsizetype end = at.i + 1;
            while (end < size && data[end] != separator && data[end] != u'\n' && data[end] != u'\r')
                ++end;
            if (field.isEmpty())
                field = QString(data + at.i, end - at.i);
            else
                field.append(data + at.i, end - at.i);
            at.i = end;
        }
    }
    fields.append(field);
    return true;
}

// Past a record whose quoted field holds a line break: to the closing quote
// and the end of its line, so that the lines after it are read as they
// stand in the file.
void skipBrokenRecord(TextCursor &at)
{
    const QString &text = at.text;
    const qsizetype size = at.size();
    const int brokenLine = at.line;
    bool closed = false;
    while (at.i < size && !closed) {
        if (text[at.i] == u'\n')
            ++at.line;
        if (text[at.i] == u'"') {
            if (at.i + 1 < size && text[at.i + 1] == u'"')
                ++at.i;
            else
                closed = true;
        }
        ++at.i;
    }
    while (at.i < size && text[at.i] != u'\n')
        ++at.i;
    if (at.i < size)
        ++at.i;
    at.line = std::max(at.line, brokenLine) + 1;
}

} // namespace

RecordReader::RecordReader(QString text, QChar separator, bool quoted, QString fileName)
    : m_text(std::move(text)), m_separator(separator), m_quoted(quoted), m_fileName(std::move(fileName))
{
}

bool RecordReader::next(WordListRecord &record, CheckReport *problems)
{
    TextCursor at{m_text, m_at, m_line};
    const auto keep = qScopeGuard([&] {
        m_at = at.i;
        m_line = at.line;
    });
    while (at.i < at.size()) {
        QStringList fields;
        if (!readFields(at, m_separator, m_quoted, fields)) {
            // A cell with a line break: the word would continue on the next
            // line, which a word list does not allow.
            problems->add(Level::Error, QStringLiteral("line-break-in-field"), lineOf(m_fileName, at.line),
                          QCoreApplication::translate("lexivox::authoring",
                                                      "a quoted field holds a line break, or lacks its closing quote"),
                          QCoreApplication::translate(
                              "lexivox::authoring", "every word must stay on one line: remove the line break from the cell"));
            skipBrokenRecord(at);
            continue;
        }
        if (!m_quoted) {
            for (QString &f : fields)
                f = unescapeField(f);
        }
        const bool blank = std::all_of(fields.begin(), fields.end(), [](const QString &f) { return f.isEmpty(); });
        const int line = at.line++;
        if (!blank) {
            record = {line, std::move(fields)};
            return true;
        }
    }
    return false;
}

std::vector<WordListRecord> splitRecords(const QString &text, QChar separator, bool quoted, const QString &fileName,
                                         CheckReport *problems)
{
    std::vector<WordListRecord> records;
    RecordReader reader(text, separator, quoted, fileName);
    WordListRecord record;
    while (reader.next(record, problems))
        records.push_back(std::move(record));
    return records;
}

QString WordList::separatorName() const
{
    return separator == u'\t'  ? QCoreApplication::translate("lexivox::authoring", "tabs")
           : separator == u';' ? QCoreApplication::translate("lexivox::authoring", "semicolons")
                               : QCoreApplication::translate("lexivox::authoring", "commas");
}

QString WordList::description(bool details) const
{
    if (!details)
        return QCoreApplication::translate("lexivox::authoring", "%1 read as %2; separated by %3")
            .arg(fileName, encodingPlain, separatorName());
    return QCoreApplication::translate("lexivox::authoring", "%1 read as %2 (%3), separated by %4 (%5)")
        .arg(fileName, textEncodingName(encoding), encodingReason, separatorName(), separatorReason);
}

std::optional<WordList> readWordListFile(const QString &sourceFolder, std::optional<TextEncoding> forced,
                                         CheckReport &report, bool lineByLine)
{
    const QDir folder(sourceFolder);
    const QString shownFolder = QDir::toNativeSeparators(sourceFolder);
    const bool hasTsv = QFileInfo(folder.filePath(kTsvWordListFileName)).isFile();
    const bool hasCsv = QFileInfo(folder.filePath(kCsvWordListFileName)).isFile();
    if (hasTsv && hasCsv) {
        report.add(Level::Error, QStringLiteral("two-word-lists"), shownFolder,
                   tr("holds both %1 and %2").arg(kTsvWordListFileName, kCsvWordListFileName),
                   tr("keep the one to build from"));
        return std::nullopt;
    }
    if (!hasTsv && !hasCsv) {
        QStringList others =
            folder.entryList({QStringLiteral("*.tsv"), QStringLiteral("*.csv"), QStringLiteral("*.txt"),
                              QStringLiteral("*.xls*"), QStringLiteral("*.et"), QStringLiteral("words*")},
                             QDir::Files, QDir::Name);
        report.add(
            Level::Error, QStringLiteral("no-word-list"), shownFolder,
            tr("there is no word list: neither %1 nor %2 exists").arg(kTsvWordListFileName, kCsvWordListFileName),
            others.isEmpty() ? tr("write the words into %1, or save them from a spreadsheet as %2")
                                   .arg(kTsvWordListFileName, kCsvWordListFileName)
                             : tr("found %1; save the list from the spreadsheet as %2")
                                   .arg(others.join(QLatin1String(", ")), kCsvWordListFileName));
        return std::nullopt;
    }

    WordList list;
    list.fileName = hasTsv ? kTsvWordListFileName : kCsvWordListFileName;
    QFile file(folder.filePath(list.fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        report.add(Level::Error, QStringLiteral("unreadable"), list.fileName,
                   tr("cannot read: %1").arg(file.errorString()));
        return std::nullopt;
    }
    const DecodedText decoded = decodeWordListBytes(file.readAll(), forced);
    if (!decoded.problem.isEmpty()) {
        report.add(Level::Error, QStringLiteral("encoding"), lineOf(list.fileName, decoded.badLine), decoded.problem,
                   decoded.hint);
        return std::nullopt;
    }
    list.encoding = decoded.encoding;
    list.encodingPlain = decoded.plain;
    list.encodingReason = decoded.reason;

    const QString &text = decoded.text;
    if (hasTsv) {
        list.separator = u'\t';
        list.separatorReason = tr("a .tsv file");
    } else {
        // The separator is the one that splits the header line into fields
        // naming the four columns, in whatever order. Spreadsheets save with commas or, where the comma is the
        // decimal sign, semicolons; tabs come from "Unicode text" renamed .csv.
        const qsizetype firstLineEnd = text.indexOf(u'\n');
        const QString firstLine = text.left(firstLineEnd < 0 ? text.size() : firstLineEnd + 1);
        for (QChar candidate : {QChar(u','), QChar(u';'), QChar(u'\t')}) {
            CheckReport ignored;
            const auto records = splitRecords(firstLine, candidate, true, list.fileName, &ignored);
            if (records.empty())
                continue;
            const WordListHeader header = readWordListHeader(records.front().fields);
            if (header.missing.empty()) {
                list.separator = candidate;
                list.separatorReason = tr("it splits the header line into the columns");
                break;
            }
        }
        if (list.separator.isNull()) {
            list.separator = firstLine.count(u';') > firstLine.count(u',') ? u';' : u',';
            list.separatorReason = tr("the header line has more of them");
        }
    }
    if (!lineByLine) {
        list.records = splitRecords(text, list.separator, !hasTsv, list.fileName, &report);
        return list;
    }
    list.rest.emplace(text, list.separator, !hasTsv, list.fileName);
    WordListRecord header;
    if (list.rest->next(header, &report))
        list.records.push_back(std::move(header));
    return list;
}

} // namespace lexivox::authoring
