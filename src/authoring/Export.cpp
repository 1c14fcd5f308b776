#include "authoring/Export.h"
#include "authoring/Translate.h"

#include "authoring/CheckLibrary.h"
#include "authoring/CheckMedia.h"
#include "authoring/CheckSource.h"
#include "authoring/FieldEscapes.h"
#include "authoring/FoldedTexts.h"
#include "authoring/OnCores.h"
#include "authoring/WordList.h"

#include "core/WriteBytes.h"
#include "library/LibrarySchema.h"
#include "scrambler/LibraryFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace lexivox::authoring {

namespace {

Error writeFailed(const QString &path, const QString &why)
{
    return {ErrorKind::WriteFailed, tr("cannot write %1: %2").arg(shown(path), why)};
}

// Export writes only into a new or empty folder: each file is new, replaces
// nothing, and is written without waiting for the disk (an export that does
// not end leaves the library as it was and can simply run again).
Status writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return writeFailed(path, file.errorString());
    if (const auto failed = writeAllBytes(file, bytes)) {
        file.close();
        file.remove();
        return writeFailed(path, *failed);
    }
    file.close();
    return std::nullopt;
}

// "1 "Grade 3", 2 "Grade 4"" for messages that name what exists.
QString numbered(const QStringList &names)
{
    QStringList parts;
    for (qsizetype i = 0; i < names.size(); ++i)
        parts.append(QStringLiteral("%1 %2").arg(i + 1).arg(quotedText(names[i])));
    return parts.join(QLatin1String(", "));
}

// A unit as it goes into words.tsv: its words' English and Chinese fields,
// escaped, one "english<TAB>chinese" line each.
struct ExportedUnit
{
    QString caption;
    QByteArray lines;
    int words = 0;
};

struct ExportedBook
{
    QString name;
    std::vector<ExportedUnit> units;
};

// What the export takes of a library, read a book at a time: the words as
// their lines, and the texts that may have media, each once.
struct ExportedContent
{
    ContentSettings settings;
    std::vector<ExportedBook> books;
    FoldedTexts texts;
};

// The lines of a book's words, and its texts.
void takeBook(const ContentBook &book, ExportedBook &exported, FoldedTexts &texts)
{
    exported.units.clear();
    for (const ContentUnit &unit : book.units) {
        ExportedUnit &lines = exported.units.emplace_back();
        lines.caption = unit.caption;
        for (const ContentWord &word : unit.words) {
            lines.lines += escapeField(word.english).toUtf8() + '\t' + escapeField(word.chinese).toUtf8() + '\n';
            ++lines.words;
            if (namesMedia(word.english))
                texts.add(word.english);
        }
    }
}

// The library's part that `options` asks for, a book at a time; the
// reading's findings go to `readReport`.
ExportedContent readExported(const QString &libraryFolder, const ExportOptions &options, CheckReport &readReport,
                             LibraryReading &reading)
{
    ExportedContent content;
    LibraryPart part{options.book.value_or(0), options.unit.value_or(0), options.fromUnit.value_or(0), false};
    std::vector<bool> taken;
    part.eachBook = [&](int bookNumber, const ContentBook &book) {
        const std::size_t b = std::size_t(bookNumber - 1);
        if (content.books.size() <= b) {
            content.books.resize(b + 1);
            taken.resize(b + 1);
        }
        takeBook(book, content.books[b], content.texts);
        taken[b] = true;
    };
    reading = readLibrary(libraryFolder, options.password, options.jet3CodePage, readReport, part);
    reading.database = QByteArray(); // only the content is exported
    content.settings = reading.content.settings;
    content.books.resize(reading.content.books.size());
    taken.resize(reading.content.books.size());
    for (std::size_t b = 0; b < reading.content.books.size(); ++b) {
        const ContentBook &book = reading.content.books[b];
        content.books[b].name = book.name;
        if (!taken[b])
            takeBook(book, content.books[b], content.texts); // units without words
    }
    return content;
}

// Narrows `content` to the part that `options` asks for; a book or unit that
// does not exist is a BadArgument naming what does.
Status selectPart(ExportedContent &content, const ExportOptions &options)
{
    if (!options.book)
        return std::nullopt;
    QStringList bookNames;
    for (const ExportedBook &book : content.books)
        bookNames.append(book.name);
    if (*options.book < 1 || *options.book > int(content.books.size()))
        return Error{ToolErrorKind::BadArgument, tr("there is no book %1; the library has %2 books: %3")
                                                 .arg(*options.book)
                                                 .arg(content.books.size())
                                                 .arg(numbered(bookNames))};
    ExportedBook book = std::move(content.books[std::size_t(*options.book - 1)]);
    QStringList unitNames;
    for (const ExportedUnit &unit : book.units)
        unitNames.append(unit.caption);
    const std::optional<int> first = options.unit ? options.unit : options.fromUnit;
    if (first && (*first < 1 || *first > int(book.units.size())))
        return Error{ToolErrorKind::BadArgument, tr("book %1 %2 has no unit %3; its %4 units are: %5")
                                                 .arg(*options.book)
                                                 .arg(quotedText(book.name))
                                                 .arg(*first)
                                                 .arg(book.units.size())
                                                 .arg(unitNames.isEmpty() ? tr("none") : numbered(unitNames))};
    if (options.unit) {
        ExportedUnit unit = std::move(book.units[std::size_t(*options.unit - 1)]);
        book.units.clear();
        book.units.push_back(std::move(unit));
    } else if (options.fromUnit) {
        book.units.erase(book.units.begin(), book.units.begin() + (*options.fromUnit - 1));
    }
    content.books.clear();
    content.books.push_back(std::move(book));
    content.settings.lastBook = 1;
    content.settings.lastUnit = 1;
    return std::nullopt;
}

// What the library holds that the source folder cannot: FeatureTable's
// other values and BookTable's unused rows (for the whole library only).
void noteNotExported(const LibraryReading &reading, CheckReport &report)
{
    for (const QString &value : reading.otherFeatureValues)
        report.add(Level::Note, QStringLiteral("not-exported"), library::schema::kFeatureTable,
                   tr("the value %1 is not exported: the build does not write it").arg(quotedText(value)));
    if (!reading.unusedBookRows.isEmpty())
        report.add(Level::Note, QStringLiteral("not-exported"), library::schema::kBookTable,
                   tr("%1 rows after the first %2 ones are not part of the library and are not exported: %3")
                       .arg(QString::number(reading.unusedBookRows.size()), library::schema::kBookNum,
                            reading.unusedBookRows.join(QLatin1String(", "))));
}

// A new file written a piece at a time.
class NewFile
{
public:
    explicit NewFile(const QString &path) : m_file(path) {}
    Status open()
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return writeFailed(m_file.fileName(), m_file.errorString());
        return std::nullopt;
    }
    QByteArray &pending() { return m_pending; }
    // Writes what is pending once there is enough of it (all of it with `all`).
    Status write(bool all = false)
    {
        if (m_pending.size() < (all ? 1 : kPiece))
            return std::nullopt;
        const auto failed = writeAllBytes(m_file, m_pending);
        m_pending.clear();
        if (!failed)
            return std::nullopt;
        m_file.close();
        m_file.remove();
        return writeFailed(m_file.fileName(), *failed);
    }

private:
    static constexpr qsizetype kPiece = 1 << 20;
    QFile m_file;
    QByteArray m_pending;
};

// words.tsv, with the notes on what it cannot hold: books without units,
// units without words.
Status writeWordList(const QString &path, const ExportedContent &content, ExportSummary *summary)
{
    const bool numbers = needsNumberColumns(content.books);
    NewFile file(path);
    if (auto error = file.open())
        return error;
    QByteArray &out = file.pending();
    out = "book\tunit\tenglish\tchinese";
    if (numbers)
        out += "\tbookNumber\tunitNumber";
    out += '\n';
    for (std::size_t b = 0; b < content.books.size(); ++b) {
        const ExportedBook &book = content.books[b];
        if (book.units.empty())
            summary->report.add(Level::Note, QStringLiteral("not-expressible"),
                                tr("book %1 %2").arg(b + 1).arg(quotedText(book.name)),
                                tr("has no units; words.tsv holds only books with words, so the rebuilt library "
                                   "will not have it"));
        const QByteArray bookField = escapeField(book.name).toUtf8() + '\t';
        for (std::size_t u = 0; u < book.units.size(); ++u) {
            const ExportedUnit &unit = book.units[u];
            if (unit.words == 0)
                summary->report.add(Level::Note, QStringLiteral("not-expressible"),
                                    tr("book %1 %2, unit %3 %4")
                                        .arg(b + 1)
                                        .arg(quotedText(book.name))
                                        .arg(u + 1)
                                        .arg(quotedText(unit.caption)),
                                    tr("has no words; words.tsv holds only units with words, so the rebuilt "
                                       "library will not have it"));
            const QByteArray prefix = bookField + escapeField(unit.caption).toUtf8() + '\t';
            const QByteArray suffix = numbers ? '\t' + QByteArray::number(b + 1) + '\t' + QByteArray::number(u + 1)
                                              : QByteArray();
            for (qsizetype from = 0; from < unit.lines.size();) {
                const qsizetype end = unit.lines.indexOf('\n', from);
                out += prefix;
                out += QByteArrayView(unit.lines).sliced(from, end - from);
                out += suffix;
                out += '\n';
                from = end + 1;
            }
            summary->words += unit.words;
            ++summary->units;
            if (auto error = file.write())
                return error;
        }
        ++summary->books;
    }
    return file.write(true);
}

// library.ini: the caption and the start.
Status writeSettings(const QString &path, const ContentSettings &settings, CheckReport &report)
{
    QByteArray ini = "[library]\n";
    ini += "caption=\"" + escapeField(settings.caption).toUtf8() + "\"\n";
    ini += "lastBook=" + QByteArray::number(settings.lastBook) + '\n';
    ini += "lastUnit=" + QByteArray::number(settings.lastUnit) + '\n';
    if (auto error = writeFile(path, ini))
        return error;
    if (settings.lastBook < 1 || settings.lastUnit < 1)
        report.add(Level::Warning, QStringLiteral("start"), kLibraryIniFileName,
                   tr("lastBook=%1, lastUnit=%2 as the library holds them; the build takes numbers from 1 on")
                       .arg(settings.lastBook)
                       .arg(settings.lastUnit));
    return std::nullopt;
}

// The extension a picture or recording gets in the source folder: .jpg / .wav
// for what the program uses as it is, else the format Qt finds in the bytes
// (the build converts it), else the expected one.
QString pictureSuffix(const QByteArray &bytes, bool *usable)
{
    *usable = true;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral(".jpg");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (!format.isEmpty() && !checkPicture(bytes))
        return u'.' + QString::fromLatin1(format);
    *usable = false;
    return QStringLiteral(".jpg");
}

bool isWave(const QByteArray &bytes)
{
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}


// One picture or recording of a text, found, read and written on any thread.
struct MediaCopy
{
    QString path; // in the library; empty: the text has no such file
    bool read = false;
    bool usable = true;
    QString suffix;
    Status written;
};

// What copying the media of the library's texts into the source folder's
// pictures/ and recordings/ keeps (the folders are made when their first
// file comes).
struct MediaExport
{
    MediaExport(const QString &libraryFolder, const QDir &source, ExportSummary *summary)
        : library(libraryFolder), files(libraryFolder), picturesFolder(source.filePath(kPicturesSourceFolder)),
          recordingsFolder(source.filePath(kRecordingsSourceFolder)), summary(summary)
    {
    }
    const QString &folderOf(std::size_t i) const { return i % 2 == 0 ? picturesFolder : recordingsFolder; }

    const QDir library;
    const scrambler::LibraryFiles files;
    // The folders' paths made once: a QDir is not read from several threads.
    const QString picturesFolder;
    const QString recordingsFolder;
    ExportSummary *summary;
    bool picturesMade = false;
    bool recordingsMade = false;
    // The batch at work: its texts, and their pictures at even places, recordings at odd ones.
    std::vector<QString> names;
    std::vector<MediaCopy> copies;
};

// The files of the batch's texts, and their folders made.
Status findBatch(MediaExport &media)
{
    onEveryCore(media.copies.size(), [&media](std::size_t i) {
        const QString &english = media.names[i / 2];
        media.copies[i].path = i % 2 == 0 ? media.files.findWordPicture(english) : media.files.findWordVoice(english);
    });
    for (std::size_t i = 0; i < media.copies.size(); ++i) {
        bool &made = i % 2 == 0 ? media.picturesMade : media.recordingsMade;
        if (media.copies[i].path.isEmpty() || made)
            continue;
        if (!QDir().mkpath(media.folderOf(i)))
            return writeFailed(media.folderOf(i), tr("cannot create the folder"));
        made = true;
    }
    return std::nullopt;
}

void copyOne(MediaExport &media, std::size_t i)
{
    MediaCopy &copy = media.copies[i];
    if (copy.path.isEmpty())
        return;
    const bool picture = i % 2 == 0;
    const Result<ClearFile> clear = readClear(copy.path);
    copy.read = clear.ok();
    if (!copy.read)
        return;
    const QByteArray &bytes = clear.value().bytes;
    if (picture) {
        copy.suffix = pictureSuffix(bytes, &copy.usable);
    } else {
        copy.suffix = QStringLiteral(".wav");
        copy.usable = isWave(bytes);
    }
    copy.written = writeFile(media.folderOf(i) + u'/' + media.names[i / 2] + copy.suffix, bytes);
}

// The batch's findings, in the words' order; the first file not written stops the export.
Status reportBatch(MediaExport &media)
{
    CheckReport &report = media.summary->report;
    for (std::size_t i = 0; i < media.copies.size(); ++i) {
        const MediaCopy &copy = media.copies[i];
        if (copy.path.isEmpty())
            continue;
        const bool picture = i % 2 == 0;
        const QString shownPath = media.library.relativeFilePath(copy.path);
        if (!copy.read) {
            report.add(Level::Warning, QStringLiteral("unreadable"), shownPath, tr("cannot be read; not exported"));
            continue;
        }
        const QString folder = picture ? kPicturesSourceFolder : kRecordingsSourceFolder;
        const QString name = media.names[i / 2] + copy.suffix;
        if (!copy.usable)
            report.add(Level::Warning, QStringLiteral("unusable"), shownPath,
                       tr("is no %1 the program can use; exported as it is as %2/%3")
                           .arg(picture ? tr("picture") : tr("recording"), folder, name));
        else if (picture && copy.suffix != QLatin1String(".jpg"))
            report.add(Level::Note, QStringLiteral("converted"), shownPath,
                       tr("is a %1 picture, not a JPEG; exported as %2/%3")
                           .arg(copy.suffix.mid(1).toUpper(), folder, name));
        if (copy.written)
            return copy.written;
        ++(picture ? media.summary->pictures : media.summary->recordings);
    }
    return std::nullopt;
}

// Media: one file per English text (texts that differ only in letter case
// share one), named as the first word that uses it spells it. Found, read
// and written on all cores, a few thousand texts at a time so that what is
// kept per file stays small; the findings follow in the words' order.
Status copyMedia(const QString &libraryFolder, const QDir &source, const FoldedTexts &texts, ExportSummary *summary)
{
    MediaExport media(libraryFolder, source, summary);
    constexpr qsizetype kBatch = 4096;
    for (qsizetype batch = 0; batch < texts.size(); batch += kBatch) {
        media.names.clear();
        for (qsizetype i = batch; i < std::min(texts.size(), batch + kBatch); ++i)
            media.names.push_back(texts.at(i).toString());
        media.copies.assign(media.names.size() * 2, MediaCopy{});
        if (auto error = findBatch(media))
            return error;
        onEveryCore(media.copies.size(), [&media](std::size_t i) { copyOne(media, i); });
        if (auto error = reportBatch(media))
            return error;
    }
    return std::nullopt;
}

} // namespace

Status exportLibrary(const QString &libraryFolder, const QString &sourceFolder, const ExportOptions &options,
                     ExportSummary *summary)
{
    *summary = {};
    CheckReport &report = summary->report;
    const QFileInfo target(sourceFolder);
    if (target.exists() &&
        (!target.isDir() ||
         !QDir(sourceFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)))
        return Error{ToolErrorKind::Refused,
                     tr("%1 exists and is not an empty folder; export writes only into a new or empty folder")
                         .arg(shown(sourceFolder))};
    if (!QFileInfo(libraryFolder).isDir())
        return Error{ErrorKind::MissingFile, tr("%1 is not a folder").arg(shown(libraryFolder))};

    // Only the part exported is read, a book at a time.
    CheckReport readReport;
    LibraryReading reading;
    ExportedContent content = readExported(libraryFolder, options, readReport, reading);
    // The library's own problems are check's business; what stops the reading stops the export.
    if (!reading.opened) {
        report.append(readReport);
        return Error{ErrorKind::BadData,
                     tr("%1 cannot be read as a library; nothing was exported").arg(shown(libraryFolder))};
    }
    for (const Finding &finding : readReport.findings()) {
        if (finding.level == Level::Error)
            report.add(Level::Warning, finding.kind, finding.where, finding.message, finding.hint);
    }
    if (auto error = selectPart(content, options))
        return error;
    if (!options.book)
        noteNotExported(reading, report);

    if (!QDir().mkpath(sourceFolder))
        return writeFailed(sourceFolder, tr("cannot create the folder"));
    const QDir source(sourceFolder);
    if (auto error = writeWordList(source.filePath(kWordListFileName), content, summary))
        return error;
    if (auto error = writeSettings(source.filePath(kLibraryIniFileName), content.settings, report))
        return error;
    return copyMedia(libraryFolder, source, content.texts, summary);
}

} // namespace lexivox::authoring
