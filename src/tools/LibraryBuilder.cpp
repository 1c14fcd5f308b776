// Builds a word library folder from a source folder:
//
//   words.tsv    book<TAB>unit<TAB>english<TAB>chinese   (header line, UTF-8)
//                Grade 3<TAB>Unit 1<TAB>apple<TAB>苹果     (one word a line)
//   library.ini  [library]
//                caption=<edition caption>   (default: empty)
//                lastBook=<book number>      (default: 1)
//                lastUnit=<unit number>      (default: 1)
//   pictures/    apple.jpg ...  (JPEG)
//   recordings/  apple.wav ...  (RIFF/WAVE)
//
// Books are numbered 1, 2, ... in the order they first appear in words.tsv and
// get the word tables Book1, Book2, ...; units are numbered within their book
// in the same way. The program selects a book's units by that number
// (UnitTable.BookID) and a unit's words by the unit's position within its
// book (word table UnitID), so the tables are written in exactly that order.

#include "tools/LibraryBuilder.h"
#include "tools/Translate.h"
#include "core/LibraryLayout.h"

#include "authoring/CheckMedia.h"
#include "authoring/CheckSource.h"
#include "authoring/CheckTextFit.h"
#include "authoring/MediaConvert.h"
#include "authoring/Replacement.h"
#include "authoring/Speech.h"

#include "folder/InstanceLock.h"
#include "jet/Jet4Writer.h"
#include "library/LibrarySchema.h"
#include "scrambler/LibraryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

namespace lexivox::tools {

namespace {

using jet::ColumnSpec;
using jet::TableSpec;
using jet::WriteType;

using layout::kDatabaseFileName;
using layout::kPictureFolder;
using layout::kSettingsFileName;
using layout::kVoiceFolder;

constexpr int kMaxPasswordLength = 20;
constexpr int kProgressWords = 300;

Error badSource(const QString &message)
{
    return {ToolErrorKind::BadSource, message};
}

Error unwritable(const QString &message)
{
    return {ErrorKind::WriteFailed, message};
}

jet::Jet4Writer databaseOf(const authoring::LibraryContent &content, const QString &password)
{
    jet::Jet4Writer writer;
    writer.setPassword(password);
    namespace schema = library::schema;
    const auto text = [](const QString &name) { return ColumnSpec{name, WriteType::Text, 255}; };
    const auto integer = [](const QString &name) { return ColumnSpec{name, WriteType::Integer, 0}; };

    TableSpec feature{schema::kFeatureTable,
                      {text(schema::kFeatureCaption), integer(schema::kBookNum), integer(schema::kLastBook),
                       integer(schema::kLastUnit)},
                      {}};
    const auto &books = content.books;
    feature.rows.push_back(
        {content.settings.caption, int(books.size()), content.settings.lastBook, content.settings.lastUnit});

    TableSpec bookTable{
        schema::kBookTable,
        {integer(schema::kBookId), text(schema::kBookName), integer(schema::kTotalUnit), text(schema::kBookFeature)},
        {}};
    // The program reads a book's units and a unit's words by these columns:
    // an index on each lets it read those rows alone.
    TableSpec unitTable{schema::kUnitTable,
                        {integer(schema::kUnitId), integer(schema::kUnitBookId), text(schema::kUnitCaption)},
                        {},
                        {schema::kUnitBookId}};
    const auto tableName = [](int bookNumber) { return QStringLiteral("Book%1").arg(bookNumber); };
    int unitId = 0;
    for (std::size_t b = 0; b < books.size(); ++b) {
        const int bookNumber = int(b + 1);
        bookTable.rows.push_back({bookNumber, books[b].name, int(books[b].units.size()), tableName(bookNumber)});
        for (const authoring::ContentUnit &unit : books[b].units)
            unitTable.rows.push_back({++unitId, bookNumber, unit.caption});
    }
    writer.addTable(feature);
    writer.addTable(bookTable);
    writer.addTable(unitTable);
    // One book's rows at a time: the writer keeps their bytes only.
    for (std::size_t b = 0; b < books.size(); ++b) {
        TableSpec words{
            tableName(int(b + 1)),
            {integer(schema::kWordId), integer(schema::kWordUnitId), text(schema::kEnglish), text(schema::kChinese)},
            {},
            {schema::kWordUnitId}};
        int wordId = 0;
        for (std::size_t u = 0; u < books[b].units.size(); ++u) {
            for (const authoring::ContentWord &word : books[b].units[u].words)
                words.rows.push_back({++wordId, int(u + 1), word.english, word.chinese});
        }
        writer.addTable(words);
    }
    return writer;
}

// Has a folder's entries on the disk.
Status syncFolder(const QString &folder)
{
    return authoring::syncFolderEntries(folder);
}

Status writeDatabase(const authoring::LibraryContent &content, const QString &password, const QString &path,
                     bool durable)
{
    Result<QByteArray> bytes = databaseOf(content, password).build();
    if (!bytes)
        return bytes.error().kind == ErrorKind::InvalidValue ? badSource(bytes.error().message)
                                                                  : unwritable(bytes.error().message);
    return authoring::writeScrambledFile(path, std::move(bytes).value(), durable);
}

// The conversion of every picture and recording a word takes into the built library.
struct MediaWork
{
    std::vector<authoring::MediaJob> jobs;
    std::vector<const authoring::SourceMedia *> sources;
};

Status prepareMediaWork(const authoring::SourceMediaCheck &media, const QString &built, MediaWork *work)
{
    const QString pictures = QDir(built).filePath(kPictureFolder);
    const QString recordings = QDir(built).filePath(kVoiceFolder);
    for (const QString &folder : {pictures, recordings}) {
        if (!QDir().mkpath(folder))
            return unwritable(tr("cannot create %1").arg(QDir::toNativeSeparators(folder)));
    }
    for (const auto &[list, folder, picture] :
         {std::tuple{&media.pictures(), pictures, true}, std::tuple{&media.recordings(), recordings, false}}) {
        const QString prefix = folder + u'/';
        for (const authoring::SourceMedia &item : *list) {
            work->jobs.push_back({item.source, prefix + item.libraryName, picture});
            work->sources.push_back(&item);
        }
    }
    return std::nullopt;
}

// Takes what the conversion made of every picture and recording into the
// summary and reports what could not be used.
Status takeMedia(const MediaWork &work, const std::vector<authoring::MediaJobResult> &results, BuildSummary *summary,
                 QSet<QString> *voiced)
{
    for (std::size_t i = 0; i < work.jobs.size(); ++i) {
        const authoring::MediaJob &job = work.jobs[i];
        const authoring::MediaJobResult &result = results[i];
        const authoring::SourceMedia &item = *work.sources[i];
        // As the source names it: its media folder in the letter case it has.
        const QFileInfo source(item.source);
        const QString shown = source.dir().dirName() + u'/' + source.fileName();
        if (!result.writeError.isEmpty())
            return unwritable(result.writeError);
        authoring::reportPrepared(result.prepared, job.picture, shown, item.english, item.where, summary->report);
        if (result.prepared.outcome == authoring::MediaOutcome::Converted)
            summary->converted.append(shown + QStringLiteral(": ") + result.prepared.detail);
        if (result.written)
            ++(job.picture ? summary->pictures : summary->recordings);
        if (result.written && !job.picture && voiced)
            voiced->insert(item.english.toCaseFolded());
    }
    if (summary->report.hasErrors())
        return badSource(
            QCoreApplication::translate("LibraryBuilder", "the source folder has %1 errors; nothing was written")
                .arg(summary->report.count(authoring::Level::Error)));
    return std::nullopt;
}

// Gives every word without a recording one spoken by espeak-ng.
Status speakMissing(const authoring::LibraryContent &content, const QSet<QString> &voiced, const QString &built,
                    const BuildProgress &progress, BuildSummary *summary, bool durable)
{
    QStringList texts;
    QSet<QString> places; // where each spoken text first stands
    QSet<QString> seen = voiced;
    for (const authoring::ContentBook &book : content.books) {
        for (const authoring::ContentUnit &unit : book.units) {
            for (const authoring::ContentWord &word : unit.words) {
                const QString folded = word.english.toCaseFolded();
                // The English voice cannot say Chinese characters (the check warns of such a text).
                const bool chinese = std::any_of(word.english.begin(), word.english.end(),
                                                 [](QChar c) { return c.script() == QChar::Script_Han; });
                if (word.english.trimmed().isEmpty() || !scrambler::isSafeMediaName(word.english) || chinese ||
                    seen.contains(folded))
                    continue;
                seen.insert(folded);
                texts.append(word.english);
                places.insert(word.where);
            }
        }
    }
    // A spoken word has a recording now: the source check's note on it is dropped.
    authoring::CheckReport kept;
    for (const authoring::Finding &finding : summary->report.findings()) {
        if (finding.kind != QLatin1String("no-recording") || !places.contains(finding.where))
            kept.add(finding.level, finding.kind, finding.where, finding.message, finding.hint);
    }
    summary->report = kept;
    const QString folder = QDir(built).filePath(kVoiceFolder);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (progress)
            progress(QCoreApplication::translate("LibraryBuilder", "speaking"), int(i), int(texts.size()));
        const auto wave = authoring::speakText(texts[i]);
        if (!wave)
            return unwritable(wave.error().message);
        const QString target = QDir(folder).filePath(texts[i] + layout::kVoiceExtension);
        if (auto failed = authoring::writeScrambledFile(target, wave.value(), durable))
            return failed;
        summary->spoken.append(texts[i]);
        ++summary->recordings;
    }
    return std::nullopt;
}

// What a build puts into the library folder.
const QStringList kBuiltEntries = {kDatabaseFileName, kPictureFolder, kVoiceFolder, kSettingsFileName};

// The entries of the library folder that a build replaces: its own names in
// any spelling.
QStringList builtEntriesIn(const QString &library)
{
    QStringList folded;
    for (const QString &entry : kBuiltEntries)
        folded.append(entry.toCaseFolded());
    QStringList found = QDir(library).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    found.removeIf([&folded](const QString &name) { return !folded.contains(name.toCaseFolded()); });
    return found;
}

Status checkBuildArguments(const QString &password, const QString &source)
{
    if (password.size() > kMaxPasswordLength)
        return badSource(QCoreApplication::translate("lexivox::tools", "the password is longer than %1 characters")
                             .arg(kMaxPasswordLength));
    if (!QFileInfo(source).isDir())
        return badSource(
            QCoreApplication::translate("lexivox::tools", "%1 is not a folder").arg(QDir::toNativeSeparators(source)));
    return std::nullopt;
}

// The library folder, made when there is none (`created`).
Status libraryFolderFor(const QString &library, bool *created)
{
    const QFileInfo libraryInfo(library);
    if (libraryInfo.exists() && !libraryInfo.isDir())
        return unwritable(
            QCoreApplication::translate("lexivox::tools", "%1 is not a folder").arg(QDir::toNativeSeparators(library)));
    *created = !libraryInfo.exists();
    if (*created && !QDir().mkpath(library))
        return unwritable(
            QCoreApplication::translate("lexivox::tools", "cannot create %1").arg(QDir::toNativeSeparators(library)));
    return std::nullopt;
}

// The library's lock, for the build from now to its last move.
Status lockLibrary(folder::InstanceLock &lock, const QString &library)
{
    switch (lock.acquire()) {
    case folder::InstanceLock::Result::HeldElsewhere:
        return Error{ToolErrorKind::Refused,
                     QCoreApplication::translate("lexivox::tools",
                                                 "Lexivox or the tool is at work on the library in %1; let it end first")
                         .arg(QDir::toNativeSeparators(library))};
    case folder::InstanceLock::Result::Failed:
        return unwritable(QCoreApplication::translate("lexivox::tools", "cannot write the lock file %1")
                              .arg(QDir::toNativeSeparators(lock.lockFilePath())));
    default:
        return std::nullopt;
    }
}

// The built library's lexivox.ini: the one given (the replaced library's),
// with the password set in it.
Status writeSettingsFile(const QString &settings, const QByteArray &given, const QString &password)
{
    if (!given.isEmpty()) {
        QFile file(settings);
        if (!file.open(QIODevice::WriteOnly) || file.write(given) != given.size() || !file.flush())
            return unwritable(QCoreApplication::translate("lexivox::tools", "cannot write %1").arg(kSettingsFileName));
    }
    // Written only when it changes: QSettings writes the whole file anew.
    QSettings ini(settings, QSettings::IniFormat);
    const QVariant had = ini.value(QStringLiteral("library/password"));
    // An unquoted value with commas reads as a list, as the program reads it.
    const QString hadText =
        had.typeId() == QMetaType::QStringList ? had.toStringList().join(QLatin1Char(',')) : had.toString();
    if (!had.isValid() || hadText != password)
        ini.setValue(QStringLiteral("library/password"), password);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        return unwritable(QCoreApplication::translate("lexivox::tools", "cannot write %1").arg(kSettingsFileName));
    return std::nullopt;
}

// Every file of the built library on the disk, and the folders' entries.
Status syncBuilt(const QString &built)
{
    if (auto failed = authoring::syncFileSystem(built))
        return failed;
    for (const QString &folder : {QDir(built).filePath(kPictureFolder), QDir(built).filePath(kVoiceFolder), built}) {
        if (auto error = syncFolder(folder))
            return error;
    }
    return std::nullopt;
}

Error sourceErrors(const authoring::CheckReport &report)
{
    return badSource(QCoreApplication::translate("LibraryBuilder", "the source folder has %1 errors; nothing was written")
                         .arg(report.count(authoring::Level::Error)));
}

// What the source gives the build: its words, and its media found from the
// listing of its folders.
struct SourceRead
{
    authoring::SourceAnalysis analysis;
    std::optional<authoring::SourceMediaCheck> media;
};

// The media folders are listed while the word list is read, and every file
// the build may take is prepared from then on (one no word takes is dropped
// once the words are known). The recordings go first: they give the disk
// the most bytes for the least work, so that most of the writing is done
// while the pictures are converted.
void readSource(const QString &source, const authoring::SourceOptions &options, authoring::MediaConversion &conversion,
                int keptFindings, SourceRead &read)
{
    authoring::SourceMediaListing listed;
    {
        // Joined before the listing and the conversion it fills go.
        std::jthread lister([&source, &listed, &conversion] {
            listed = authoring::listSourceMedia(source);
            for (const bool picture : {false, true}) {
                for (const QString &path : authoring::takeableSourceMedia(listed, picture))
                    conversion.prepare(path, picture);
            }
        });
        read.analysis = authoring::readSourceWords(source, options);
        read.analysis.report.keepAtMost(keptFindings);
    }
    read.media.emplace(read.analysis.content, source, std::move(listed));
}

// Converts the media into `built` on all cores while this thread writes
// the findings on them, the database and the texts' fit in the window;
// then takes what the conversion made. A file that cannot be read: nothing
// is built.
Status convertAndWrite(const SourceRead &read, const QString &built, authoring::MediaConversion &conversion,
                       const BuildProgress &progress, const QString &password, bool durable, int keptFindings,
                       BuildSummary *summary, QSet<QString> *voiced)
{
    MediaWork mediaWork;
    if (auto error = prepareMediaWork(*read.media, built, &mediaWork))
        return error;
    const authoring::LibraryContent &content = read.analysis.content;
    const int total = int(mediaWork.jobs.size());
    authoring::CheckReport mediaFindings;
    authoring::CheckReport textFit;
    mediaFindings.keepAtMost(keptFindings);
    textFit.keepAtMost(keptFindings);
    Status databaseError;
    for (const authoring::MediaJob &job : mediaWork.jobs)
        conversion.write(job);
    const auto results = conversion.finish(
        [&progress, total](int done) {
            if (progress)
                progress(QCoreApplication::translate("LibraryBuilder", "media"), done, total);
        },
        [&] {
            read.media->report(mediaFindings, false);
            databaseError = writeDatabase(content, password, QDir(built).filePath(kDatabaseFileName), durable);
            authoring::checkTextFit(content, textFit);
        });
    summary->report = read.analysis.report;
    summary->report.append(mediaFindings);
    if (summary->report.hasErrors()) {
        summary->report.append(textFit);
        return sourceErrors(summary->report);
    }
    if (databaseError)
        return databaseError;
    summary->report.append(textFit);
    return takeMedia(mediaWork, results, summary, voiced);
}

} // namespace

LibraryBuilder::LibraryBuilder(QString sourceFolder) : m_source(std::move(sourceFolder)) {}

Status LibraryBuilder::build(const QString &libraryFolder)
{
    m_summary = {};
    if (auto error = checkBuildArguments(m_password, m_source))
        return error;
    // A build that replaces a library has every new file on the disk before
    // it takes the old one's place, so that a power cut leaves one of the two
    // whole. A build into a folder that holds no library loses nothing the
    // untouched source could not build again: it is not made to wait for the
    // disk.
    const QString library = QDir::cleanPath(QDir(libraryFolder).absolutePath());
    const bool durable = !builtEntriesIn(library).isEmpty() || layout::replacementUnfinished(library);
    authoring::MediaConversion conversion(m_options.shrinkPictures, durable);
    // The speaking below drops the notes of the words it speaks, which it finds among those kept.
    const int keptFindings = m_speakMissing ? 0 : m_keptFindings;
    SourceRead read;
    readSource(m_source, m_options, conversion, keptFindings, read);
    authoring::SourceAnalysis &analysis = read.analysis;
    const authoring::LibraryContent &content = analysis.content;
    m_summary.wordList = analysis.wordList;
    m_summary.wordListDetails = analysis.wordListDetails;
    if (analysis.report.hasErrors()) {
        (void)conversion.finish(); // nothing to write: what is not begun is dropped
        // Every problem at once, as check reports them: the media's and the
        // window's too, when the words are known.
        if (analysis.wordListRead) {
            read.media->report(analysis.report, false);
            authoring::checkTextFit(content, analysis.report);
        }
        m_summary.report = analysis.report;
        return sourceErrors(m_summary.report);
    }

    // The library is staged inside its own folder (one file system, and it
    // goes where the folder goes), under the library's lock from here to the
    // last move: neither the program nor another command of the tool uses the
    // folder meanwhile.
    bool created = false;
    if (auto error = libraryFolderFor(library, &created))
        return error;
    bool replaced = false;
    const auto dropCreated = qScopeGuard([&] {
        if (created && !replaced)
            QDir().rmdir(library);
    });
    folder::InstanceLock lock(library);
    if (auto error = lockLibrary(lock, library))
        return error;
    if (auto error = authoring::finishReplacement(library, &m_summary.finished))
        return error;
    authoring::LibraryReplacement replacement(library, durable);
    if (auto error = replacement.prepare())
        return error;
    const QString built = replacement.stagingFolder();

    // Only a build long enough to wait for reports its progress.
    const BuildProgress progress = content.wordTotal() >= kProgressWords ? m_progress : BuildProgress();
    QSet<QString> voiced;
    if (auto error =
            convertAndWrite(read, built, conversion, progress, m_password, durable, keptFindings, &m_summary, &voiced))
        return error;
    if (m_speakMissing) {
        if (auto error = speakMissing(content, voiced, built, progress, &m_summary, durable))
            return error;
    }
    if (auto error = writeSettingsFile(QDir(built).filePath(kSettingsFileName), m_settingsFile, m_password))
        return error;
    if (durable) {
        if (auto error = syncBuilt(built))
            return error;
    }
    if (auto error = replacement.replace(builtEntriesIn(library), kBuiltEntries))
        return error;
    replaced = true;

    m_summary.books = int(content.books.size());
    m_summary.units = content.unitTotal();
    m_summary.words = content.wordTotal();
    return std::nullopt;
}

} // namespace lexivox::tools
