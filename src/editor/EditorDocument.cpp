#include "editor/EditorDocument.h"

#include "authoring/CheckLibrary.h"
#include "authoring/CheckSource.h"
#include "authoring/Export.h"
#include "authoring/FieldEscapes.h"
#include "core/LibraryLayout.h"
#include "core/ProgramFolders.h"
#include "folder/InstanceLock.h"
#include "folder/LibraryAccess.h"
#include "folder/SettingsFile.h"
#include "tools/LibraryBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>

namespace lexivox::editor {

namespace {

using authoring::TextEncoding;
using authoring::WordColumn;

QString tr(const char *text)
{
    return QCoreApplication::translate("lexivox::editor", text);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

Error writeFailed(const QString &path, const QString &why)
{
    return {ErrorKind::WriteFailed, tr("cannot write %1: %2").arg(shown(path), why)};
}

QString programFolder()
{
    return layout::programDataFolder(QCoreApplication::applicationDirPath());
}

// The text of a word list's bytes, its byte order mark taken off and noted.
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

// The physical lines of a text: each without its end, and the end.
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

bool needsNumbers(const std::vector<EditorBook> &books)
{
    std::set<QString> bookNames;
    for (const EditorBook &book : books) {
        if (!bookNames.insert(book.name).second)
            return true;
        std::set<QString> captions;
        for (const EditorUnit &unit : book.units) {
            if (!captions.insert(unit.caption).second)
                return true;
        }
    }
    return false;
}

// A fresh word list: UTF-8 with tabs, the number columns when names repeat.
SourceFormat freshFormat(const std::vector<EditorBook> &books)
{
    SourceFormat format;
    if (needsNumbers(books)) {
        format.columnCount = 6;
        format.columns[int(WordColumn::BookNumber)] = 4;
        format.columns[int(WordColumn::UnitNumber)] = 5;
    }
    return format;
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

// The word list's text and the lines it now has, each word's origin being its line.
QString wordListText(const EditorDocument &document, std::vector<SourceFormat::Line> *lines,
                     QString *keptTrailing = nullptr)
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

Status writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return writeFailed(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return writeFailed(path, file.errorString());
    return std::nullopt;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies the files of `from` (recursively) into `to`.
Status copyFolder(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isDir())
        return std::nullopt;
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target))
            return writeFailed(target, tr("the copy failed"));
    }
    return std::nullopt;
}

// The source folder's media folders, found in any letter case.
QString mediaFolderIn(const QString &folder, const QString &name)
{
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    }
    return {};
}

// Writes `document` as a source folder into the empty folder `folder`,
// `media` giving its pictures and recordings (already there when empty).
Status writeSourceFolder(EditorDocument &document, const QString &folder, const QString &mediaFrom, bool fresh)
{
    if (fresh)
        document.format = freshFormat(document.books);
    if (!QDir().mkpath(folder))
        return writeFailed(folder, tr("cannot create the folder"));
    if (!mediaFrom.isEmpty()) {
        for (const QString &name : {authoring::kPicturesSourceFolder, authoring::kRecordingsSourceFolder}) {
            const QString from = mediaFolderIn(mediaFrom, name);
            if (!from.isEmpty()) {
                if (auto error = copyFolder(from, QDir(folder).filePath(QFileInfo(from).fileName())))
                    return error;
            }
        }
    }
    if (auto error = writeMediaEdits(document.media, folder))
        return error;
    std::vector<SourceFormat::Line> lines;
    QString trailing;
    const QString text = wordListText(document, &lines, &trailing);
    // An export leaves words.tsv beside the media: the new list takes its place.
    for (const QString &name : {authoring::kTsvWordListFileName, authoring::kCsvWordListFileName})
        QFile::remove(QDir(folder).filePath(name));
    if (auto error = writeWhole(QDir(folder).filePath(document.format.fileName), encodedText(text, document.format)))
        return error;
    const QString ini = QDir(folder).filePath(authoring::kLibraryIniFileName);
    if (auto error = writeWhole(ini, libraryIniBytes(document.settings, readAll(ini))))
        return error;
    takeWrittenLines(document, std::move(lines), std::move(trailing));
    document.savedSettings = document.settings;
    return std::nullopt;
}

// The lines of the word list that give no word (blank lines, and lines the
// reader could not take, which its findings name) are written back where they
// stood: each is kept with the next word line, the last ones at the end.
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

// Why a library may only be read now, or empty.
QString readOnlyReason(const QString &folder)
{
    if (folder::InstanceLock::heldElsewhere(folder))
        return tr("Lexivox is using this library; close it there to edit it here.");
    const folder::AccessDecision access = folder::decideAccess(folder);
    if (access.mode == folder::AccessMode::ReadOnly)
        return access.reason.isEmpty() ? tr("the library cannot be written") : access.reason;
    return {};
}

} // namespace

int EditorDocument::wordTotal() const
{
    int total = 0;
    for (const EditorBook &book : books) {
        for (const EditorUnit &unit : book.units)
            total += int(unit.words.size());
    }
    return total;
}

authoring::LibraryContent EditorDocument::content() const
{
    authoring::LibraryContent content;
    content.settings = settings;
    for (const EditorBook &book : books) {
        authoring::ContentBook entry{book.name, {}};
        for (const EditorUnit &unit : book.units) {
            authoring::ContentUnit unitEntry{unit.caption, {}};
            for (const EditorWord &word : unit.words)
                unitEntry.words.push_back({word.english, word.chinese, {}});
            entry.units.push_back(std::move(unitEntry));
        }
        content.books.push_back(std::move(entry));
    }
    return content;
}

EditorDocument newDocument()
{
    EditorDocument document;
    document.settings.caption = QString();
    EditorBook book;
    book.name = tr("Book 1");
    book.units.push_back({tr("Unit 1"), {}, {}});
    document.books.push_back(std::move(book));
    return document;
}

Result<EditorDocument> openSourceFolder(const QString &folder)
{
    EditorDocument document;
    document.kind = DocumentKind::Source;
    document.folder = QDir::cleanPath(QDir(folder).absolutePath());
    authoring::CheckReport listReport;
    const std::optional<authoring::WordList> list = authoring::readWordListFile(document.folder, {}, listReport);
    authoring::SourceAnalysis analysis = authoring::readSourceWords(document.folder);
    document.report = analysis.report;
    if (!list || !analysis.wordListRead) {
        const QStringList lines = analysis.report.lines(5);
        return Error{ToolErrorKind::BadSource, tr("the word list of %1 cannot be read:\n%2")
                                               .arg(shown(document.folder), lines.join(u'\n'))};
    }
    SourceFormat &format = document.format;
    format.fileName = list->fileName;
    format.encoding = list->encoding;
    format.separator = list->separator;
    const QByteArray bytes = readAll(QDir(document.folder).filePath(list->fileName));
    const QString text = decodedText(bytes, list->encoding, &format.byteOrderMark, &format.bigEndian);
    const auto physical = physicalLines(text);
    format.lastLineEnded = !physical.empty() && !physical.back().second.isEmpty();
    for (const auto &[line, end] : physical) {
        if (!end.isEmpty()) {
            format.lineEnd = end;
            break;
        }
    }
    if (list->records.empty())
        return Error{ToolErrorKind::BadSource, tr("the word list of %1 is empty").arg(shown(document.folder))};
    const auto physicalOf = [&physical](int line) -> std::pair<QString, QString> {
        return line >= 1 && std::size_t(line) <= physical.size() ? physical[std::size_t(line - 1)]
                                                                 : std::pair<QString, QString>();
    };
    const authoring::WordListRecord &headerRecord = list->records.front();
    std::tie(format.header, format.headerEnd) = physicalOf(headerRecord.line);
    format.quoteAll = format.separator != u'\t' && format.header.startsWith(u'"');
    const authoring::WordListHeader header = authoring::readWordListHeader(headerRecord.fields);
    format.columnCount = int(headerRecord.fields.size());
    for (int c = 0; c < authoring::kWordColumnCount; ++c)
        format.columns[c] = header.index[c];

    QHash<QString, int> lineOfPlace;
    std::vector<int> recordLine; // the file's line number of each of format.lines
    for (std::size_t r = 1; r < list->records.size(); ++r) {
        const authoring::WordListRecord &record = list->records[r];
        auto [lineText, end] = physicalOf(record.line);
        lineOfPlace.insert(authoring::lineOf(list->fileName, record.line), int(format.lines.size()));
        format.lines.push_back({lineText, end, record.fields, {}});
        recordLine.push_back(record.line);
    }

    const int bookNumberColumn = format.columns[int(WordColumn::BookNumber)];
    const int unitNumberColumn = format.columns[int(WordColumn::UnitNumber)];
    document.settings = analysis.content.settings;
    document.savedSettings = document.settings;
    for (const authoring::ContentBook &book : analysis.content.books) {
        EditorBook entry;
        entry.name = book.name;
        for (const authoring::ContentUnit &unit : book.units) {
            EditorUnit unitEntry;
            unitEntry.caption = unit.caption;
            for (const authoring::ContentWord &word : unit.words) {
                const int origin = lineOfPlace.value(word.where, -1);
                unitEntry.words.push_back({word.english, word.chinese, origin});
                if (origin < 0)
                    continue;
                const QStringList &fields = format.lines[std::size_t(origin)].fields;
                if (entry.number.isEmpty() && bookNumberColumn >= 0 && bookNumberColumn < fields.size())
                    entry.number = fields[bookNumberColumn];
                if (unitEntry.number.isEmpty() && unitNumberColumn >= 0 && unitNumberColumn < fields.size())
                    unitEntry.number = fields[unitNumberColumn];
            }
            entry.units.push_back(std::move(unitEntry));
        }
        document.books.push_back(std::move(entry));
    }
    keepLinesWithoutWords(document, physical, recordLine, headerRecord.line);
    return document;
}

Result<EditorDocument> openLibraryFolder(const QString &folder)
{
    EditorDocument document;
    document.kind = DocumentKind::Library;
    document.folder = QDir::cleanPath(QDir(folder).absolutePath());
    const folder::LibrarySettings settings = folder::readLibrarySettings(document.folder, programFolder());
    document.password = settings.password.value_or(QString());
    document.jet3CodePage = settings.jet3CodePage;
    authoring::LibraryPart part;
    part.wordPlaces = false;
    authoring::LibraryReading reading =
        authoring::readLibrary(document.folder, document.password, settings.jet3CodePage, document.report, part);
    if (!reading.opened) {
        const QStringList lines = document.report.lines(5);
        return Error{ErrorKind::BadData,
                     tr("%1 cannot be read as a library:\n%2").arg(shown(document.folder), lines.join(u'\n'))};
    }
    document.settings = reading.content.settings;
    document.savedSettings = document.settings;
    for (authoring::ContentBook &book : reading.content.books) {
        EditorBook entry;
        entry.name = book.name;
        for (authoring::ContentUnit &unit : book.units) {
            EditorUnit unitEntry;
            unitEntry.caption = unit.caption;
            unitEntry.words.reserve(unit.words.size());
            for (authoring::ContentWord &word : unit.words)
                unitEntry.words.push_back({std::move(word.english), std::move(word.chinese), -1});
            entry.units.push_back(std::move(unitEntry));
        }
        document.books.push_back(std::move(entry));
    }
    document.readOnlyReason = readOnlyReason(document.folder);
    document.readOnly = !document.readOnlyReason.isEmpty();
    document.format = freshFormat(document.books);
    return document;
}

Result<EditorDocument> openFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return Error{ErrorKind::MissingFile, tr("%1 is not a folder").arg(shown(folder))};
    if (authoring::looksLikeSourceFolder(folder))
        return openSourceFolder(folder);
    return openLibraryFolder(folder);
}

Result<std::vector<EditorBook>> importWordList(const QString &file, authoring::CheckReport *report)
{
    // The build's reader reads a source folder: the file is read as the
    // word list of one made for it.
    QTemporaryDir staging;
    if (!staging.isValid())
        return writeFailed(staging.path(), staging.errorString());
    const bool csv = QFileInfo(file).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    const QString name = csv ? authoring::kCsvWordListFileName : authoring::kTsvWordListFileName;
    if (!QFile::copy(file, QDir(staging.path()).filePath(name)))
        return Error{ErrorKind::Unreadable, tr("%1 cannot be read").arg(shown(file))};
    Result<EditorDocument> read = openSourceFolder(staging.path());
    if (!read)
        return Error{read.error().kind, QString(read.error().message).replace(shown(staging.path()), shown(file))};
    if (report)
        *report = read.value().report;
    std::vector<EditorBook> books = std::move(read.value().books);
    for (EditorBook &book : books) {
        book.number.clear();
        for (EditorUnit &unit : book.units) {
            unit.number.clear();
            for (EditorWord &word : unit.words)
                word.origin = -1;
        }
    }
    return books;
}

QStringList placesWithoutWords(const EditorDocument &document)
{
    QStringList places;
    for (const EditorBook &book : document.books) {
        if (book.units.empty())
            places.append(book.name);
        for (const EditorUnit &unit : book.units) {
            if (unit.words.empty())
                places.append(tr("%1 ▸ %2").arg(book.name, unit.caption));
        }
    }
    return places;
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

Status saveAsSource(EditorDocument &document, const QString &folder)
{
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(target).exists() &&
        !QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        return Error{ToolErrorKind::Refused, tr("%1 is not empty; choose a new or empty folder").arg(shown(target))};
    if (document.kind == DocumentKind::Library) {
        authoring::ExportOptions options;
        options.password = document.password;
        // Its texts read as the editor read them: the media are named by them.
        options.jet3CodePage = document.jet3CodePage;
        authoring::ExportSummary summary;
        if (auto error = authoring::exportLibrary(document.folder, target, options, &summary))
            return error;
        if (auto error = writeSourceFolder(document, target, {}, true))
            return error;
    } else {
        const QString media = document.kind == DocumentKind::Source ? document.folder : QString();
        if (auto error = writeSourceFolder(document, target, media, document.kind != DocumentKind::Source))
            return error;
    }
    document.kind = DocumentKind::Source;
    document.folder = target;
    document.media.clear();
    document.readOnly = false;
    document.readOnlyReason.clear();
    return std::nullopt;
}

namespace {

// Removes folders on a thread of its own, one after the other, so that a save
// need not wait for thousands of media files to be unlinked once its library
// is in place. What is queued is removed before the program ends.
class BackgroundRemoval
{
public:
    static void remove(const QString &folder)
    {
        static BackgroundRemoval removal;
        {
            const std::lock_guard guard(removal.m_lock);
            removal.m_queue.push_back(folder);
        }
        removal.m_wake.notify_one();
    }

private:
    BackgroundRemoval()
        : m_thread([this](std::stop_token stop) {
              std::unique_lock guard(m_lock);
              for (;;) {
                  m_wake.wait(guard, stop, [this] { return !m_queue.empty(); });
                  if (m_queue.empty())
                      return; // asked to stop with nothing left
                  const QString folder = m_queue.front();
                  m_queue.pop_front();
                  guard.unlock();
                  QDir(folder).removeRecursively();
                  guard.lock();
              }
          })
    {
    }

    std::mutex m_lock;
    std::condition_variable_any m_wake;
    std::deque<QString> m_queue;
    std::jthread m_thread; // last: it starts once the rest is there, and is joined first
};

// Builds the books of `document` (its media edits too) as a library in
// `target`, whose lexivox.ini the build writes from `settingsFile`.
Status buildLibrary(const EditorDocument &document, const QString &target, const QByteArray &settingsFile)
{
    // The build reads a source folder: the edited words are written as one,
    // beside the media of what was opened, and built from there.
    QTemporaryDir staging;
    if (!staging.isValid())
        return writeFailed(staging.path(), staging.errorString());
    const QString source = QDir(staging.path()).filePath(QStringLiteral("source"));
    EditorDocument copy = document;
    if (document.kind == DocumentKind::Library) {
        authoring::ExportOptions options;
        options.password = document.password;
        // Its texts read as the editor read them: the media are named by them.
        options.jet3CodePage = document.jet3CodePage;
        authoring::ExportSummary summary;
        if (auto error = authoring::exportLibrary(document.folder, source, options, &summary))
            return error;
        if (auto error = writeSourceFolder(copy, source, {}, true))
            return error;
    } else {
        const QString media = document.kind == DocumentKind::Source ? document.folder : QString();
        if (auto error = writeSourceFolder(copy, source, media, true))
            return error;
    }
    tools::LibraryBuilder builder(source);
    if (document.kind == DocumentKind::Library && !document.password.isEmpty())
        builder.setPassword(document.password);
    if (!settingsFile.isEmpty())
        builder.setSettingsFile(settingsFile);
    if (auto error = builder.build(target)) {
        const QStringList findings = builder.summary().report.lines(5);
        if (!findings.isEmpty())
            error->message += u'\n' + findings.join(u'\n');
        return error;
    }
    // A failed save leaves nothing behind when it returns; a saved one lets
    // the removal of its copy of the media happen beside what comes next.
    staging.setAutoRemove(false);
    BackgroundRemoval::remove(staging.path());
    return std::nullopt;
}

} // namespace

Status buildTrialLibrary(const EditorDocument &document, const QString &folder)
{
    // The learner's program uses a library that says so read-only: it writes nothing there.
    return buildLibrary(document, QDir::cleanPath(QDir(folder).absolutePath()), "[library]\nreadOnly=true\n");
}

Status saveAsLibrary(EditorDocument &document, const QString &folder)
{
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    // The library replaced keeps its own lexivox.ini (its code page, how it
    // is opened, what its teacher wrote there).
    const QString ownSettings = folder::readLibrarySettings(target, {}).libraryFile;
    if (auto error = buildLibrary(document, target,
                                  ownSettings.isEmpty() ? QByteArray() : readAll(QDir(target).filePath(ownSettings))))
        return error;
    const bool sameLibrary = document.kind == DocumentKind::Library && document.folder == target;
    document.kind = DocumentKind::Library;
    document.folder = target;
    document.media.clear();
    if (!sameLibrary || document.password.isEmpty())
        document.password = folder::readLibrarySettings(target, programFolder()).password.value_or(QString());
    document.format = freshFormat(document.books);
    return std::nullopt;
}

Status save(EditorDocument &document)
{
    switch (document.kind) {
    case DocumentKind::New:
        return Error{ToolErrorKind::BadArgument, tr("the new library has no folder yet")};
    case DocumentKind::Library:
        if (document.readOnly)
            return Error{ToolErrorKind::Refused, document.readOnlyReason};
        return saveAsLibrary(document, document.folder);
    case DocumentKind::Source:
        break;
    }
    const QString listPath = QDir(document.folder).filePath(document.format.fileName);
    if (!QFileInfo::exists(listPath))
        return Error{ErrorKind::MissingFile,
                     tr("%1 is gone; use Save as source folder to write the words elsewhere").arg(shown(listPath))};
    std::vector<SourceFormat::Line> lines;
    QString trailing;
    const QString text = wordListText(document, &lines, &trailing);
    const QString ini = QDir(document.folder).filePath(authoring::kLibraryIniFileName);
    const authoring::ContentSettings &had = document.savedSettings;
    const bool settingsChanged = had.caption != document.settings.caption ||
                                 had.lastBook != document.settings.lastBook ||
                                 had.lastUnit != document.settings.lastUnit;
    if (auto error = writeMediaEdits(document.media, document.folder))
        return error;
    if (auto error = writeWhole(listPath, encodedText(text, document.format)))
        return error;
    document.media.clear();
    if (settingsChanged) {
        if (auto error = writeWhole(ini, libraryIniBytes(document.settings, readAll(ini))))
            return error;
    }
    takeWrittenLines(document, std::move(lines), std::move(trailing));
    document.savedSettings = document.settings;
    return std::nullopt;
}

} // namespace lexivox::editor
