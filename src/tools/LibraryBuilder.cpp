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
#include "core/LibraryLayout.h"
#include "core/WriteBytes.h"

#include "authoring/CheckMedia.h"
#include "authoring/CheckSource.h"
#include "authoring/CheckTextFit.h"
#include "authoring/MediaConvert.h"
#include "authoring/Speech.h"

#include "jet/Jet4Writer.h"
#include "scrambler/LibraryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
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
    return {ErrorKind::BadSource, message};
}

Error unwritable(const QString &message)
{
    return {ErrorKind::WriteFailed, message};
}

jet::Jet4Writer databaseOf(const authoring::LibraryContent &content, const QString &password)
{
    jet::Jet4Writer writer;
    writer.setPassword(password);
    const auto text = [](const char *name) { return ColumnSpec{QString::fromLatin1(name), WriteType::Text, 255}; };
    const auto integer = [](const char *name) { return ColumnSpec{QString::fromLatin1(name), WriteType::Integer, 0}; };

    TableSpec feature{QStringLiteral("FeatureTable"),
                      {text("FeatureCaption"), integer("BookNum"), integer("LastBook"), integer("LastUnit")},
                      {}};
    const auto &books = content.books;
    feature.rows.push_back(
        {content.settings.caption, int(books.size()), content.settings.lastBook, content.settings.lastUnit});

    TableSpec bookTable{QStringLiteral("BookTable"),
                        {integer("BookID"), text("BookName"), integer("TotalUnit"), text("BookFeature")},
                        {}};
    TableSpec unitTable{QStringLiteral("UnitTable"), {integer("UnitID"), integer("BookID"), text("UnitCaption")}, {}};
    std::vector<TableSpec> wordTables;
    int unitId = 0;
    for (std::size_t b = 0; b < books.size(); ++b) {
        const authoring::ContentBook &book = books[b];
        const int bookNumber = int(b + 1);
        const QString tableName = QStringLiteral("Book%1").arg(bookNumber);
        bookTable.rows.push_back({bookNumber, book.name, int(book.units.size()), tableName});
        TableSpec words{tableName, {integer("WordID"), integer("UnitID"), text("English"), text("Chinese")}, {}};
        int wordId = 0;
        for (std::size_t u = 0; u < book.units.size(); ++u) {
            const authoring::ContentUnit &unit = book.units[u];
            unitTable.rows.push_back({++unitId, bookNumber, unit.caption});
            for (const authoring::ContentWord &word : unit.words)
                words.rows.push_back({++wordId, int(u + 1), word.english, word.chinese});
        }
        wordTables.push_back(std::move(words));
    }
    writer.addTable(std::move(feature));
    writer.addTable(std::move(bookTable));
    writer.addTable(std::move(unitTable));
    for (TableSpec &table : wordTables)
        writer.addTable(std::move(table));
    return writer;
}

Status scramble(const QString &path)
{
    const scrambler::FlipResult result = scrambler::flipPath(path, scrambler::Form::Scrambled);
    if (result.status == scrambler::FlipStatus::Flipped)
        return std::nullopt;
    if (result.status == scrambler::FlipStatus::Failed)
        return unwritable(result.message);
    return unwritable(QStringLiteral("%1 could not be scrambled").arg(QDir::toNativeSeparators(path)));
}

// Copies or converts every picture and recording into the built library,
// on all cores, and reports what could not be used.
Status writeMedia(const authoring::SourceAnalysis &analysis, const QString &built, bool shrinkPictures,
                  const BuildProgress &progress, BuildSummary *summary, QSet<QString> *voiced)
{
    const QString pictures = QDir(built).filePath(kPictureFolder);
    const QString recordings = QDir(built).filePath(kVoiceFolder);
    for (const QString &folder : {pictures, recordings}) {
        if (!QDir().mkpath(folder))
            return unwritable(QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(folder)));
    }
    std::vector<authoring::MediaJob> jobs;
    std::vector<const authoring::SourceMedia *> sources;
    for (const auto &[list, folder, picture] :
         {std::tuple{&analysis.pictures, pictures, true}, std::tuple{&analysis.recordings, recordings, false}}) {
        for (const authoring::SourceMedia &item : *list) {
            jobs.push_back({item.source, QDir(folder).filePath(item.libraryName), picture});
            sources.push_back(&item);
        }
    }
    const int total = int(jobs.size());
    // The texts are measured against the window while the cores convert.
    authoring::CheckReport textFit;
    const auto results = authoring::runMediaJobs(
        jobs, shrinkPictures,
        [&progress, total](int done) {
            if (progress)
                progress(QCoreApplication::translate("LibraryBuilder", "media"), done, total);
        },
        [&analysis, &textFit] { authoring::checkTextFit(analysis.content, textFit); });
    summary->report.append(textFit);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const authoring::MediaJobResult &result = results[i];
        const authoring::SourceMedia &item = *sources[i];
        const QString shown = (jobs[i].picture ? kPicturesSourceFolder : kRecordingsSourceFolder) + u'/' +
                              QFileInfo(item.source).fileName();
        if (!result.writeError.isEmpty())
            return unwritable(
                QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(jobs[i].target), result.writeError));
        authoring::reportPrepared(result.prepared, jobs[i].picture, shown, item.english, item.where, summary->report);
        if (result.prepared.outcome == authoring::MediaOutcome::Converted)
            summary->converted.append(shown + QStringLiteral(": ") + result.prepared.detail);
        if (result.written)
            ++(jobs[i].picture ? summary->pictures : summary->recordings);
        if (result.written && !jobs[i].picture && voiced)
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
                    const BuildProgress &progress, BuildSummary *summary)
{
    QStringList texts;
    QSet<QString> places; // where each spoken text first stands
    QSet<QString> seen = voiced;
    for (const authoring::ContentBook &book : content.books) {
        for (const authoring::ContentUnit &unit : book.units) {
            for (const authoring::ContentWord &word : unit.words) {
                const QString folded = word.english.toCaseFolded();
                if (word.english.trimmed().isEmpty() || !scrambler::isSafeMediaName(word.english) ||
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
        QFile out(target);
        std::optional<QString> failed;
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            failed = out.errorString();
        else
            failed = writeAllBytes(out, wave.value());
        if (failed)
            return unwritable(QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(target), *failed));
        out.close();
        if (auto error = scramble(target))
            return error;
        summary->spoken.append(texts[i]);
        ++summary->recordings;
    }
    return std::nullopt;
}

// Moves the built entries into the library folder, setting aside what they
// replace (also spellings that differ only in case, which the program would
// otherwise find too). On a failure every move made is undone.
Status moveIntoPlace(const QString &built, const QString &library, const QString &setAside)
{
    const QStringList entries = {kDatabaseFileName, kPictureFolder, kVoiceFolder, kSettingsFileName};
    struct Move
    {
        QString from;
        QString to;
    };
    std::vector<Move> done;
    const auto undo = [&done] {
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            QDir().rename(it->to, it->from);
    };
    const auto move = [&done](const QString &from, const QString &to) {
        if (!QDir().rename(from, to))
            return false;
        done.push_back({from, to});
        return true;
    };

    if (!QDir().mkpath(setAside))
        return unwritable(QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(setAside)));
    QStringList folded;
    for (const QString &entry : entries)
        folded.append(entry.toCaseFolded());
    const QStringList existing =
        QDir(library).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : existing) {
        if (!folded.contains(name.toCaseFolded()))
            continue;
        if (!move(QDir(library).filePath(name), QDir(setAside).filePath(name))) {
            undo();
            return unwritable(QStringLiteral("cannot move %1 out of the way")
                                  .arg(QDir::toNativeSeparators(QDir(library).filePath(name))));
        }
    }
    for (const QString &entry : entries) {
        if (!move(QDir(built).filePath(entry), QDir(library).filePath(entry))) {
            undo();
            return unwritable(QStringLiteral("cannot move %1 into %2").arg(entry, QDir::toNativeSeparators(library)));
        }
    }
    return std::nullopt;
}

} // namespace

LibraryBuilder::LibraryBuilder(QString sourceFolder) : m_source(std::move(sourceFolder)) {}

Status LibraryBuilder::build(const QString &libraryFolder)
{
    m_summary = {};
    if (m_password.size() > kMaxPasswordLength)
        return badSource(QStringLiteral("the password is longer than %1 characters").arg(kMaxPasswordLength));
    if (!QFileInfo(m_source).isDir())
        return badSource(QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(m_source)));

    authoring::SourceOptions options = m_options;
    options.decodeMedia = false;  // the conversion below reads each file once and reports the same
    options.checkTextFit = false; // done beside the conversion
    authoring::SourceAnalysis analysis = authoring::analyseSource(m_source, options);
    m_summary.report = analysis.report;
    m_summary.wordList = analysis.wordList;
    if (analysis.report.hasErrors()) {
        authoring::checkTextFit(analysis.content, m_summary.report); // every problem at once, as check does
        return badSource(
            QCoreApplication::translate("LibraryBuilder", "the source folder has %1 errors; nothing was written")
                .arg(m_summary.report.count(authoring::Level::Error)));
    }
    const authoring::LibraryContent &content = analysis.content;

    const QString library = QDir::cleanPath(QDir(libraryFolder).absolutePath());
    const QFileInfo libraryInfo(library);
    if (libraryInfo.exists() && !libraryInfo.isDir())
        return unwritable(QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(library)));
    const QString parent = libraryInfo.absolutePath();
    if (!QDir().mkpath(parent))
        return unwritable(QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(parent)));
    // Beside the library folder, so that the final moves are renames on one file system.
    QTemporaryDir work(QDir(parent).filePath(QStringLiteral(".%1-building-XXXXXX").arg(libraryInfo.fileName())));
    if (!work.isValid())
        return unwritable(QStringLiteral("cannot create a temporary folder in %1: %2")
                              .arg(QDir::toNativeSeparators(parent), work.errorString()));
    const QString built = work.filePath(QStringLiteral("library"));
    if (!QDir().mkpath(built))
        return unwritable(QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(built)));

    const QString database = QDir(built).filePath(kDatabaseFileName);
    if (auto error = databaseOf(content, m_password).writeFile(database))
        return error->kind == jet::ErrorKind::InvalidValue ? badSource(error->message) : unwritable(error->message);
    if (auto error = scramble(database))
        return error;
    // Only a build long enough to wait for reports its progress.
    const BuildProgress progress = content.wordTotal() >= kProgressWords ? m_progress : BuildProgress();
    QSet<QString> voiced;
    if (auto error = writeMedia(analysis, built, m_options.shrinkPictures, progress, &m_summary, &voiced))
        return error;
    if (m_speakMissing) {
        if (auto error = speakMissing(content, voiced, built, progress, &m_summary))
            return error;
    }
    {
        QSettings ini(QDir(built).filePath(kSettingsFileName), QSettings::IniFormat);
        ini.setValue(QStringLiteral("library/password"), m_password);
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return unwritable(QStringLiteral("cannot write %1").arg(kSettingsFileName));
    }

    const bool created = !libraryInfo.exists();
    if (created && !QDir().mkpath(library))
        return unwritable(QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(library)));
    if (auto error = moveIntoPlace(built, library, work.filePath(QStringLiteral("replaced")))) {
        if (created)
            QDir().rmdir(library);
        return error;
    }

    m_summary.books = int(content.books.size());
    m_summary.units = content.unitTotal();
    m_summary.words = content.wordTotal();
    return std::nullopt;
}

} // namespace lexivox::tools
