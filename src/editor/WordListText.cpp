#include "editor/WordListText.h"

#include "authoring/FieldEscapes.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <set>

namespace lexivox::editor {

using authoring::TextEncoding;
using authoring::WordColumn;

namespace {

// One field as the word list writes it.
QString writtenField(const QString &text, const SourceFormat &format)
{
    if (format.separator == u'\t')
        return authoring::escapeField(text);
    const bool needs = format.quoteAll || text.contains(format.separator) || text.contains(u'"') ||
                       text.startsWith(u' ') || text.endsWith(u' ');
    if (!needs)
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString writtenLine(const QStringList &fields, const SourceFormat &format)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString &field : fields)
        written.append(writtenField(field, format));
    return written.join(format.separator);
}

QString freshHeader(const SourceFormat &format)
{
    QStringList names = {QStringLiteral("book"), QStringLiteral("unit"), QStringLiteral("english"),
                         QStringLiteral("chinese")};
    if (format.columnCount == 6)
        names << QStringLiteral("bookNumber") << QStringLiteral("unitNumber");
    return names.join(format.separator);
}

// The bookNumber (or one book's unitNumber) fields as written: the reader
// tells books apart by them, so no two may share one. Each keeps its own
// unless an earlier one has it; a new one, or one moved in from another book,
// gets its place's number or, when that is taken, the next one free.
std::vector<QString> writtenNumbers(std::vector<QString> numbers)
{
    std::set<int> taken;
    std::vector<bool> kept(numbers.size(), false);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        bool ok = false;
        const int number = numbers[i].toInt(&ok);
        kept[i] = ok && number >= 1 && taken.insert(number).second;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (kept[i])
            continue;
        int number = int(i) + 1;
        while (taken.count(number))
            ++number;
        taken.insert(number);
        numbers[i] = QString::number(number);
    }
    return numbers;
}

// The lines without a word, each with the word line it stood before (by
// that line's index); those before a word that is gone go with the next line
// still there, those after the last one into `trailing`.
std::vector<QString> linesBeforeWords(const EditorDocument &document, QString &trailing)
{
    const SourceFormat &format = document.format;
    std::vector<QString> keptBefore(format.lines.size());
    std::vector<bool> present(format.lines.size(), false);
    for (const EditorBook &book : document.books) {
        for (const EditorUnit &unit : book.units) {
            for (const EditorWord &word : unit.words) {
                if (word.origin >= 0 && std::size_t(word.origin) < present.size())
                    present[std::size_t(word.origin)] = true;
            }
        }
    }
    for (std::size_t i = 0; i < format.lines.size(); ++i) {
        trailing += format.lines[i].before;
        if (present[i])
            keptBefore[i] = std::exchange(trailing, QString());
    }
    trailing += format.trailing;
    return keptBefore;
}

// A word's line as written: its old line kept as it was when none of its
// fields changed, otherwise written afresh (other columns kept).
SourceFormat::Line wordLine(const SourceFormat &format, const SourceFormat::Line *old, const EditorBook &book,
                            const EditorUnit &unit, const EditorWord &word, const QString &bookNumber,
                            const QString &unitNumber)
{
    const auto column = [&](WordColumn which) { return format.columns[int(which)]; };
    QStringList fields = old ? old->fields : QStringList();
    while (fields.size() < format.columnCount)
        fields.append(QString());
    fields[column(WordColumn::Book)] = book.name;
    fields[column(WordColumn::Unit)] = unit.caption;
    fields[column(WordColumn::English)] = word.english;
    fields[column(WordColumn::Chinese)] = word.chinese;
    if (column(WordColumn::BookNumber) >= 0)
        fields[column(WordColumn::BookNumber)] = bookNumber;
    if (column(WordColumn::UnitNumber) >= 0)
        fields[column(WordColumn::UnitNumber)] = unitNumber;
    SourceFormat::Line line;
    line.fields = fields;
    if (old && old->fields == fields) {
        line.text = old->text;
        line.end = old->end.isEmpty() ? format.lineEnd : old->end;
    } else {
        line.text = writtenLine(fields, format);
        line.end = format.lineEnd;
    }
    return line;
}

} // namespace

QString decodedText(const QByteArray &bytes, TextEncoding encoding, bool *bom, bool *bigEndian)
{
    *bom = false;
    *bigEndian = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *bom = true;
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        *bom = true;
        *bigEndian = bytes.startsWith("\xFE\xFF");
        QStringDecoder decoder(*bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                               QStringConverter::Flag::Stateless);
        return decoder.decode(bytes.mid(2));
    }
    if (encoding == TextEncoding::Gb18030) {
        QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
        return decoder.decode(bytes);
    }
    if (encoding == TextEncoding::Utf16) {
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringConverter::Flag::Stateless);
        return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

QByteArray encodedText(const QString &text, const SourceFormat &format)
{
    QByteArray bytes;
    switch (format.encoding) {
    case TextEncoding::Utf8:
        if (format.byteOrderMark)
            bytes = "\xEF\xBB\xBF";
        bytes += text.toUtf8();
        break;
    case TextEncoding::Utf16: {
        QStringEncoder encoder(format.bigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE,
                               QStringConverter::Flag::Stateless);
        if (format.byteOrderMark)
            bytes = format.bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        bytes += QByteArray(encoder.encode(text));
        break;
    }
    case TextEncoding::Gb18030: {
        QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
        bytes = encoder.encode(text);
        break;
    }
    }
    return bytes;
}

std::vector<std::pair<QString, QString>> physicalLines(const QString &text)
{
    std::vector<std::pair<QString, QString>> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) {
            lines.push_back({text.mid(start), QString()});
            break;
        }
        const bool crlf = end > start && text[end - 1] == u'\r';
        lines.push_back({text.mid(start, end - start - (crlf ? 1 : 0)),
                         crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")});
        start = end + 1;
    }
    return lines;
}

SourceFormat freshFormat(const std::vector<EditorBook> &books)
{
    SourceFormat format;
    if (authoring::needsNumberColumns(books)) {
        format.columnCount = 6;
        format.columns[int(WordColumn::BookNumber)] = 4;
        format.columns[int(WordColumn::UnitNumber)] = 5;
    }
    return format;
}

QString wordListText(const EditorDocument &document, std::vector<SourceFormat::Line> *lines, QString *keptTrailing)
{
    const SourceFormat &format = document.format;
    QString text;
    text += format.header.isEmpty() ? freshHeader(format) : format.header;
    const QString end = format.header.isEmpty() ? format.lineEnd : format.headerEnd;
    QString trailing;
    std::vector<QString> keptBefore = linesBeforeWords(document, trailing);
    std::vector<QString> bookNumbers;
    for (const EditorBook &book : document.books)
        bookNumbers.push_back(book.number);
    bookNumbers = writtenNumbers(std::move(bookNumbers));
    QString pendingEnd = end;
    for (std::size_t b = 0; b < document.books.size(); ++b) {
        const EditorBook &book = document.books[b];
        std::vector<QString> unitNumbers;
        for (const EditorUnit &unit : book.units)
            unitNumbers.push_back(unit.number);
        unitNumbers = writtenNumbers(std::move(unitNumbers));
        for (std::size_t u = 0; u < book.units.size(); ++u) {
            const EditorUnit &unit = book.units[u];
            for (const EditorWord &word : unit.words) {
                const SourceFormat::Line *old =
                    word.origin >= 0 && std::size_t(word.origin) < format.lines.size() ? &format.lines[word.origin]
                                                                                       : nullptr;
                SourceFormat::Line line = wordLine(format, old, book, unit, word, bookNumbers[b], unitNumbers[u]);
                text += pendingEnd;
                if (old && word.origin >= 0) {
                    line.before = std::exchange(keptBefore[std::size_t(word.origin)], QString());
                    text += line.before;
                }
                text += line.text;
                pendingEnd = line.end;
                if (lines)
                    lines->push_back(std::move(line));
            }
        }
    }
    if (!trailing.isEmpty()) {
        // The file's last line is among them, with or without its end.
        text += pendingEnd;
        text += trailing;
    } else if (format.lastLineEnded) {
        text += pendingEnd;
    }
    if (keptTrailing)
        *keptTrailing = trailing;
    return text;
}

void takeWrittenLines(EditorDocument &document, std::vector<SourceFormat::Line> lines, QString trailing)
{
    document.format.trailing = std::move(trailing);
    int next = 0;
    for (EditorBook &book : document.books) {
        for (EditorUnit &unit : book.units) {
            for (EditorWord &word : unit.words)
                word.origin = next++;
        }
    }
    if (document.format.header.isEmpty()) {
        document.format.header = freshHeader(document.format);
        document.format.headerEnd = document.format.lineEnd;
    }
    document.format.lines = std::move(lines);
}

void keepLinesWithoutWords(EditorDocument &document, const std::vector<std::pair<QString, QString>> &physical,
                           const std::vector<int> &recordLine, int headerLine)
{
    SourceFormat &format = document.format;
    std::vector<int> wordLine(physical.size() + 1, -1); // line number -> index into format.lines
    for (const EditorBook &book : document.books) {
        for (const EditorUnit &unit : book.units) {
            for (const EditorWord &word : unit.words) {
                if (word.origin >= 0)
                    wordLine[std::size_t(recordLine[std::size_t(word.origin)])] = word.origin;
            }
        }
    }
    QString kept;
    for (std::size_t number = std::size_t(headerLine) + 1; number <= physical.size(); ++number) {
        const auto &[text, end] = physical[number - 1];
        if (wordLine[number] >= 0) {
            format.lines[std::size_t(wordLine[number])].before = std::exchange(kept, QString());
            continue;
        }
        kept += text;
        kept += end;
    }
    format.trailing = kept;
}

QByteArray wordListBytes(const EditorDocument &document)
{
    return encodedText(wordListText(document, nullptr), document.format);
}

QByteArray libraryIniBytes(const authoring::ContentSettings &settings, const QByteArray &previous)
{
    const QString values[] = {u'"' + authoring::escapeField(settings.caption) + u'"',
                              QString::number(settings.lastBook), QString::number(settings.lastUnit)};
    const QString keys[] = {QStringLiteral("caption"), QStringLiteral("lastBook"), QStringLiteral("lastUnit")};
    bool written[3] = {false, false, false};
    QStringList lines = previous.isEmpty() ? QStringList{QStringLiteral("[library]")}
                                           : QString::fromUtf8(previous).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString section;
    int libraryEnd = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (trimmed.startsWith(u'[')) {
            section = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed().toLower();
            continue;
        }
        if (section != QLatin1String("library"))
            continue;
        libraryEnd = i;
        const QString key = trimmed.section(u'=', 0, 0).trimmed();
        for (int k = 0; k < 3; ++k) {
            if (key.compare(keys[k], Qt::CaseInsensitive) == 0 && !trimmed.startsWith(u';') &&
                !trimmed.startsWith(u'#')) {
                const bool crlf = lines[i].endsWith(u'\r');
                lines[i] = keys[k] + u'=' + values[k] + (crlf ? QStringLiteral("\r") : QString());
                written[k] = true;
            }
        }
    }
    if (libraryEnd < 0) {
        const int at = int(lines.indexOf(QStringLiteral("[library]")));
        if (at < 0) {
            lines.append(QStringLiteral("[library]"));
            libraryEnd = int(lines.size()) - 1;
        } else {
            libraryEnd = at;
        }
    }
    for (int k = 2; k >= 0; --k) {
        if (!written[k])
            lines.insert(libraryEnd + 1, keys[k] + u'=' + values[k]);
    }
    return (lines.join(u'\n') + u'\n').toUtf8();
}

} // namespace lexivox::editor
