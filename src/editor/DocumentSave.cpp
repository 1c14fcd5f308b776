#include "editor/DocumentFiles.h"
#include "editor/EditorDocument.h"
#include "editor/Translate.h"
#include "editor/WordListText.h"

#include "authoring/Export.h"
#include "folder/SettingsFile.h"
#include "tools/LibraryBuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>

// The document's saves: in place, as a source folder, and as a library.
namespace lexivox::editor {

namespace {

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

// Writes `document` as a source folder into `target`, with the media of what
// it was opened from: a library's exported first, a source folder's copied.
// `fresh`: its word list is written anew (UTF-8 with tabs) instead of in the
// form it was read in, as a library's always is.
Status writeAsSourceFolder(EditorDocument &document, const QString &target, bool fresh)
{
    if (document.kind == DocumentKind::Library) {
        authoring::ExportOptions options;
        options.password = document.password;
        // Its texts read as the editor read them: the media are named by them.
        options.jet3CodePage = document.jet3CodePage;
        authoring::ExportSummary summary;
        if (auto error = authoring::exportLibrary(document.folder, target, options, &summary))
            return error;
        return writeSourceFolder(document, target, {}, true);
    }
    const QString media = document.kind == DocumentKind::Source ? document.folder : QString();
    return writeSourceFolder(document, target, media, fresh);
}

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
    if (auto error = writeAsSourceFolder(copy, source, true))
        return error;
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

Status saveAsSource(EditorDocument &document, const QString &folder)
{
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(target).exists() &&
        !QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        return Error{ToolErrorKind::Refused, tr("%1 is not empty; choose a new or empty folder").arg(shown(target))};
    if (auto error = writeAsSourceFolder(document, target, document.kind != DocumentKind::Source))
        return error;
    document.kind = DocumentKind::Source;
    document.folder = target;
    document.media.clear();
    document.readOnly = false;
    document.readOnlyReason.clear();
    return std::nullopt;
}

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
