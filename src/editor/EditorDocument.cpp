#include "editor/EditorDocument.h"
#include "editor/DocumentFiles.h"
#include "editor/Translate.h"
#include "editor/WordListText.h"

#include "authoring/CheckLibrary.h"
#include "authoring/CheckSource.h"
#include "folder/InstanceLock.h"
#include "folder/LibraryAccess.h"
#include "folder/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

namespace lexivox::editor {

namespace {

using authoring::WordColumn;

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

using PhysicalLines = std::vector<std::pair<QString, QString>>;

// The text and the end of line `line` (counted from 1), or none.
std::pair<QString, QString> physicalLine(const PhysicalLines &physical, int line)
{
    return line >= 1 && std::size_t(line) <= physical.size() ? physical[std::size_t(line - 1)]
                                                             : std::pair<QString, QString>();
}

// How the word list `list` (at least its header) is written, from its bytes:
// its encoding, separator, byte order mark, line ends, header and columns.
// Gives its physical lines.
PhysicalLines readListForm(SourceFormat &format, const authoring::WordList &list, const QByteArray &bytes)
{
    format.fileName = list.fileName;
    format.encoding = list.encoding;
    format.separator = list.separator;
    const QString text = decodedText(bytes, list.encoding, &format.byteOrderMark, &format.bigEndian);
    PhysicalLines physical = physicalLines(text);
    format.lastLineEnded = !physical.empty() && !physical.back().second.isEmpty();
    for (const auto &[line, end] : physical) {
        if (!end.isEmpty()) {
            format.lineEnd = end;
            break;
        }
    }
    const authoring::WordListRecord &headerRecord = list.records.front();
    std::tie(format.header, format.headerEnd) = physicalLine(physical, headerRecord.line);
    format.quoteAll = format.separator != u'\t' && format.header.startsWith(u'"');
    const authoring::WordListHeader header = authoring::readWordListHeader(headerRecord.fields);
    format.columnCount = int(headerRecord.fields.size());
    for (int c = 0; c < authoring::kWordColumnCount; ++c)
        format.columns[c] = header.index[c];
    return physical;
}

// The books of `content`, each word with the line of `format` it was read
// from (by its place in `lineOfPlace`), each book and unit with the number
// its first word's line gives it.
std::vector<EditorBook> booksOf(const authoring::LibraryContent &content, const SourceFormat &format,
                                const QHash<QString, int> &lineOfPlace)
{
    const int bookNumberColumn = format.columns[int(WordColumn::BookNumber)];
    const int unitNumberColumn = format.columns[int(WordColumn::UnitNumber)];
    std::vector<EditorBook> books;
    for (const authoring::ContentBook &book : content.books) {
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
        books.push_back(std::move(entry));
    }
    return books;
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
    if (list->records.empty())
        return Error{ToolErrorKind::BadSource, tr("the word list of %1 is empty").arg(shown(document.folder))};
    SourceFormat &format = document.format;
    const PhysicalLines physical =
        readListForm(format, *list, readAll(QDir(document.folder).filePath(list->fileName)));

    QHash<QString, int> lineOfPlace;
    std::vector<int> recordLine; // the file's line number of each of format.lines
    for (std::size_t r = 1; r < list->records.size(); ++r) {
        const authoring::WordListRecord &record = list->records[r];
        auto [lineText, end] = physicalLine(physical, record.line);
        lineOfPlace.insert(authoring::lineOf(list->fileName, record.line), int(format.lines.size()));
        format.lines.push_back({lineText, end, record.fields, {}});
        recordLine.push_back(record.line);
    }
    document.settings = analysis.content.settings;
    document.savedSettings = document.settings;
    document.books = booksOf(analysis.content, format, lineOfPlace);
    keepLinesWithoutWords(document, physical, recordLine, list->records.front().line);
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

} // namespace lexivox::editor
