#include "authoring/Export.h"
#include "authoring/Translate.h"

#include "authoring/CheckLibrary.h"
#include "authoring/CheckMedia.h"
#include "authoring/CheckSource.h"
#include "authoring/FieldEscapes.h"
#include "authoring/OnCores.h"

#include "core/WriteBytes.h"
#include "library/LibrarySchema.h"
#include "scrambler/LibraryFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <set>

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

// Narrows `content` to the part that `options` asks for; a book or unit that
// does not exist is a BadArgument naming what does.
Status selectPart(LibraryContent &content, const ExportOptions &options)
{
    if (!options.book)
        return std::nullopt;
    QStringList bookNames;
    for (const ContentBook &book : content.books)
        bookNames.append(book.name);
    if (*options.book < 1 || *options.book > int(content.books.size()))
        return Error{ErrorKind::BadArgument, tr("there is no book %1; the library has %2 books: %3")
                                                 .arg(*options.book)
                                                 .arg(content.books.size())
                                                 .arg(numbered(bookNames))};
    ContentBook book = content.books[std::size_t(*options.book - 1)];
    QStringList unitNames;
    for (const ContentUnit &unit : book.units)
        unitNames.append(unit.caption);
    const std::optional<int> first = options.unit ? options.unit : options.fromUnit;
    if (first && (*first < 1 || *first > int(book.units.size())))
        return Error{ErrorKind::BadArgument, tr("book %1 %2 has no unit %3; its %4 units are: %5")
                                                 .arg(*options.book)
                                                 .arg(quotedText(book.name))
                                                 .arg(*first)
                                                 .arg(book.units.size())
                                                 .arg(unitNames.isEmpty() ? tr("none") : numbered(unitNames))};
    if (options.unit)
        book.units = {book.units[std::size_t(*options.unit - 1)]};
    else if (options.fromUnit)
        book.units.erase(book.units.begin(), book.units.begin() + (*options.fromUnit - 1));
    content.books = {book};
    content.settings.lastBook = 1;
    content.settings.lastUnit = 1;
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
    if (!format.isEmpty() && isUsablePicture(bytes))
        return u'.' + QString::fromLatin1(format);
    *usable = false;
    return QStringLiteral(".jpg");
}

bool isWave(const QByteArray &bytes)
{
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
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
        return Error{ErrorKind::Refused,
                     tr("%1 exists and is not an empty folder; export writes only into a new or empty folder")
                         .arg(shown(sourceFolder))};
    if (!QFileInfo(libraryFolder).isDir())
        return Error{ErrorKind::MissingFile, tr("%1 is not a folder").arg(shown(libraryFolder))};

    CheckReport readReport;
    // Only the part exported is read.
    const LibraryPart part{options.book.value_or(0), options.unit.value_or(0), options.fromUnit.value_or(0), false};
    LibraryReading reading = readLibrary(libraryFolder, options.password, options.jet3CodePage, readReport, part);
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
    reading.database = QByteArray(); // only the content is exported
    LibraryContent content = std::move(reading.content);
    if (auto error = selectPart(content, options))
        return error;

    if (!options.book) {
        for (const QString &value : reading.otherFeatureValues)
            report.add(Level::Note, QStringLiteral("not-exported"), library::schema::kFeatureTable,
                       tr("the value %1 is not exported: the build does not write it").arg(quotedText(value)));
        if (!reading.unusedBookRows.isEmpty())
            report.add(Level::Note, QStringLiteral("not-exported"), library::schema::kBookTable,
                       tr("%1 rows after the first BookNum ones are not part of the library and are not exported: "
                          "%2")
                           .arg(reading.unusedBookRows.size())
                           .arg(reading.unusedBookRows.join(QLatin1String(", "))));
    }

    // Two books of one name, or two units of one book with one caption, need the number columns.
    bool numbers = false;
    {
        std::set<QString> bookNames;
        for (const ContentBook &book : content.books) {
            numbers = numbers || !bookNames.insert(book.name).second;
            std::set<QString> captions;
            for (const ContentUnit &unit : book.units)
                numbers = numbers || !captions.insert(unit.caption).second;
        }
    }

    if (!QDir().mkpath(sourceFolder))
        return writeFailed(sourceFolder, tr("cannot create the folder"));
    const QDir source(sourceFolder);

    QByteArray words = "book\tunit\tenglish\tchinese";
    if (numbers)
        words += "\tbookNumber\tunitNumber";
    words += '\n';
    for (std::size_t b = 0; b < content.books.size(); ++b) {
        const ContentBook &book = content.books[b];
        if (book.units.empty())
            report.add(Level::Note, QStringLiteral("not-expressible"),
                       tr("book %1 %2").arg(b + 1).arg(quotedText(book.name)),
                       tr("has no units; words.tsv holds only books with words, so the rebuilt library will not "
                          "have it"));
        for (std::size_t u = 0; u < book.units.size(); ++u) {
            const ContentUnit &unit = book.units[u];
            if (unit.words.empty())
                report.add(Level::Note, QStringLiteral("not-expressible"),
                           tr("book %1 %2, unit %3 %4")
                               .arg(b + 1)
                               .arg(quotedText(book.name))
                               .arg(u + 1)
                               .arg(quotedText(unit.caption)),
                           tr("has no words; words.tsv holds only units with words, so the rebuilt library will "
                              "not have it"));
            for (const ContentWord &word : unit.words) {
                QStringList fields = {escapeField(book.name), escapeField(unit.caption), escapeField(word.english),
                                      escapeField(word.chinese)};
                if (numbers)
                    fields << QString::number(b + 1) << QString::number(u + 1);
                words += fields.join(u'\t').toUtf8() + '\n';
                ++summary->words;
            }
            ++summary->units;
        }
        ++summary->books;
    }
    if (auto error = writeFile(source.filePath(kWordListFileName), words))
        return error;

    QByteArray ini = "[library]\n";
    ini += "caption=\"" + escapeField(content.settings.caption).toUtf8() + "\"\n";
    ini += "lastBook=" + QByteArray::number(content.settings.lastBook) + '\n';
    ini += "lastUnit=" + QByteArray::number(content.settings.lastUnit) + '\n';
    if (auto error = writeFile(source.filePath(kLibraryIniFileName), ini))
        return error;
    if (content.settings.lastBook < 1 || content.settings.lastUnit < 1)
        report.add(Level::Warning, QStringLiteral("start"), kLibraryIniFileName,
                   tr("lastBook=%1, lastUnit=%2 as the library holds them; the build takes numbers from 1 on")
                       .arg(content.settings.lastBook)
                       .arg(content.settings.lastUnit));

    // Media: one file per English text (texts that differ only in letter case
    // share one), named as the first word that uses it spells it. Found, read
    // and written on all cores; the findings follow in the words' order.
    const scrambler::LibraryFiles files(libraryFolder);
    std::vector<QString> texts;
    {
        QSet<QString> done;
        for (const ContentBook &book : content.books) {
            for (const ContentUnit &unit : book.units) {
                for (const ContentWord &word : unit.words) {
                    if (word.english.isEmpty() || !scrambler::isSafeMediaName(word.english))
                        continue;
                    const QString folded = word.english.toCaseFolded();
                    if (done.contains(folded))
                        continue;
                    done.insert(folded);
                    texts.push_back(word.english);
                }
            }
        }
    }
    struct MediaCopy
    {
        QString path; // in the library; empty: the text has no such file
        bool read = false;
        bool usable = true;
        QString suffix;
        Status written;
    };
    // The folders' paths made here: a QDir is not read from several threads.
    const QString picturesFolder = source.filePath(kPicturesSourceFolder);
    const QString recordingsFolder = source.filePath(kRecordingsSourceFolder);
    bool picturesMade = false;
    bool recordingsMade = false;
    // A few thousand texts at a time, so that what is kept per file stays small.
    constexpr std::size_t kBatch = 4096;
    std::vector<MediaCopy> copies; // pictures at even places, recordings at odd ones
    for (std::size_t batch = 0; batch < texts.size(); batch += kBatch) {
        const std::size_t count = std::min(kBatch, texts.size() - batch);
        copies.assign(count * 2, MediaCopy{});
        onEveryCore(copies.size(), [&](std::size_t i) {
            const QString &english = texts[batch + i / 2];
            copies[i].path = i % 2 == 0 ? files.findWordPicture(english) : files.findWordVoice(english);
        });
        for (std::size_t i = 0; i < copies.size(); ++i) {
            if (copies[i].path.isEmpty())
                continue;
            bool &made = i % 2 == 0 ? picturesMade : recordingsMade;
            const QString &folder = i % 2 == 0 ? picturesFolder : recordingsFolder;
            if (!made && !QDir().mkpath(folder))
                return writeFailed(folder, tr("cannot create the folder"));
            made = true;
        }
        onEveryCore(copies.size(), [&](std::size_t i) {
            MediaCopy &copy = copies[i];
            if (copy.path.isEmpty())
                return;
            const bool picture = i % 2 == 0;
            const QByteArray bytes = readClear(copy.path, nullptr, &copy.read);
            if (!copy.read)
                return;
            if (picture) {
                copy.suffix = pictureSuffix(bytes, &copy.usable);
            } else {
                copy.suffix = QStringLiteral(".wav");
                copy.usable = isWave(bytes);
            }
            copy.written = writeFile(
                (picture ? picturesFolder : recordingsFolder) + u'/' + texts[batch + i / 2] + copy.suffix, bytes);
        });
        for (std::size_t i = 0; i < copies.size(); ++i) {
            const MediaCopy &copy = copies[i];
            if (copy.path.isEmpty())
                continue;
            const bool picture = i % 2 == 0;
            const QString shownPath = QDir(libraryFolder).relativeFilePath(copy.path);
            if (!copy.read) {
                report.add(Level::Warning, QStringLiteral("unreadable"), shownPath, tr("cannot be read; not exported"));
                continue;
            }
            const QString folder = picture ? kPicturesSourceFolder : kRecordingsSourceFolder;
            const QString name = texts[batch + i / 2] + copy.suffix;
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
            ++(picture ? summary->pictures : summary->recordings);
        }
    }
    return std::nullopt;
}

} // namespace lexivox::authoring
