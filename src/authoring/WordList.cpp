#include "authoring/WordList.h"
#include "authoring/Translate.h"

#include "authoring/FieldEscapes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace lexivox::authoring {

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

namespace {

// The word list's file name in the source folder, or nothing (reported) when
// there is none or there are two.
std::optional<QString> wordListFileName(const QDir &folder, const QString &shownFolder, CheckReport &report)
{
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
    return hasTsv ? kTsvWordListFileName : kCsvWordListFileName;
}

// The separator of a .csv word list: the one that splits the header line into
// fields naming the four columns, in whatever order. Spreadsheets save with
// commas or, where the comma is the decimal sign, semicolons; tabs come from
// "Unicode text" renamed .csv.
void chooseCsvSeparator(const QString &text, WordList &list)
{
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
            return;
        }
    }
    list.separator = firstLine.count(u';') > firstLine.count(u',') ? u';' : u',';
    list.separatorReason = tr("the header line has more of them");
}

} // namespace

std::optional<WordList> readWordListFile(const QString &sourceFolder, std::optional<TextEncoding> forced,
                                         CheckReport &report, bool lineByLine)
{
    const QDir folder(sourceFolder);
    std::optional<QString> fileName = wordListFileName(folder, QDir::toNativeSeparators(sourceFolder), report);
    if (!fileName)
        return std::nullopt;

    WordList list;
    list.fileName = *fileName;
    const bool hasTsv = list.fileName == kTsvWordListFileName;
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
        chooseCsvSeparator(text, list);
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
