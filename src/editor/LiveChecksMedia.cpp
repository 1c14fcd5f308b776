#include "editor/LiveChecks.h"

#include "authoring/CheckMedia.h"
#include "authoring/FileNames.h"
#include "authoring/MediaConvert.h"
#include "authoring/MediaMatch.h"
#include "authoring/OnCores.h"
#include "editor/LibraryEditor.h"
#include "editor/LiveChecksState.h"

#include <QMetaObject>

#include <algorithm>

// The folder's pictures and recordings as it was opened or last saved: each
// media folder listed and every file in it judged once, off the GUI thread,
// as the check judges them; which file each text takes is found again for the
// units an edit touched, with what was set or removed since the save.
namespace lexivox::editor {

namespace {

using authoring::FolderKind;
using authoring::MediaFileVerdict;
namespace media = authoring::media;

// Whether a word's text may take a file of that name: a source's in any
// format the build reads, a library's in the one the program finds.
bool takeable(const media::MediaMatch &listing, const QString &name)
{
    const QString suffix = authoring::suffixOf(name).toCaseFolded();
    if (listing.kind == FolderKind::Library)
        return u'.' + suffix == listing.type.extension.toCaseFolded();
    return (listing.type.picture ? authoring::pictureSourceSuffixes() : authoring::recordingSourceSuffixes())
        .contains(suffix);
}

std::unique_ptr<LiveChecks::MediaFiles> listFiles(const QString &folder, FolderKind kind, bool picture)
{
    auto files = std::make_unique<LiveChecks::MediaFiles>();
    files->lookup =
        std::make_unique<media::MediaLookup>(folder, kind, picture ? media::pictureType() : media::recordingType());
    const QStringList &names = files->lookup->listing().names;
    for (qsizetype i = 0; i < names.size(); ++i) {
        files->index.insert(names[i], int(i));
        files->byBase[authoring::baseOf(names[i]).toCaseFolded()].push_back(int(i));
    }
    return files;
}

} // namespace

void LiveChecks::startMediaJudging()
{
    stopMediaJudging();
    const EditorDocument &document = m_editor.document();
    const FolderKind kind = document.kind == DocumentKind::Library ? FolderKind::Library : FolderKind::Source;
    m_files[0].reset();
    m_files[1].reset();
    m_judged = false;
    m_mediaWorker = std::jthread([this, folder = document.folder, kind](std::stop_token stop) {
        std::unique_ptr<MediaFiles> listed[2] = {listFiles(folder, kind, true), listFiles(folder, kind, false)};
        const media::MediaMatch listings[2] = {listed[0]->lookup->listing(), listed[1]->lookup->listing()};
        {
            const std::lock_guard lock(m_mediaLock);
            m_listed[0] = std::move(listed[0]);
            m_listed[1] = std::move(listed[1]);
            m_listedReady = true;
        }
        m_mediaWake.notify_all();
        QMetaObject::invokeMethod(
            this, [this] { takeMediaFiles(false); }, Qt::QueuedConnection);

        // Every file a text may take, read and decoded on every core.
        std::vector<MediaFileVerdict> verdicts[2];
        std::vector<char> clear[2][2];
        const scrambler::LibraryFiles libraryFiles(kind == FolderKind::Library ? folder : QString());
        for (int k = 0; k < 2; ++k) {
            const media::MediaMatch &listing = listings[k];
            const std::size_t count = std::size_t(listing.names.size());
            verdicts[k].resize(count);
            clear[k][0].assign(kind == FolderKind::Library ? count : 0, 0);
            clear[k][1].assign(kind == FolderKind::Library ? count : 0, 0);
            authoring::onEveryCore(count, [&](std::size_t i) {
                const QString &name = listing.names[qsizetype(i)];
                if (stop.stop_requested() || !takeable(listing, name))
                    return;
                verdicts[k][i] = authoring::judgeMediaFile(listing, name);
                if (kind != FolderKind::Library)
                    return;
                clear[k][0][i] = authoring::liesClear(libraryFiles, listing, name, &verdicts[k][i]);
                clear[k][1][i] = authoring::liesClear(libraryFiles, listing, name, nullptr);
            });
            if (stop.stop_requested())
                return;
        }
        {
            const std::lock_guard lock(m_mediaLock);
            for (int k = 0; k < 2; ++k) {
                m_pendingVerdicts[k] = std::move(verdicts[k]);
                m_pendingClear[k][0] = std::move(clear[k][0]);
                m_pendingClear[k][1] = std::move(clear[k][1]);
            }
            m_verdictsReady = true;
        }
        m_mediaWake.notify_all();
        QMetaObject::invokeMethod(
            this, [this] { takeVerdicts(false); }, Qt::QueuedConnection);
    });
}

void LiveChecks::stopMediaJudging()
{
    if (m_mediaWorker.joinable()) {
        m_mediaWorker.request_stop();
        m_mediaWorker.join();
    }
    const std::lock_guard lock(m_mediaLock);
    m_listed[0].reset();
    m_listed[1].reset();
    m_listedReady = false;
    m_verdictsReady = false;
}

void LiveChecks::takeMediaFiles(bool wait)
{
    // The listings, once made (waited for when asked: a readdir of each
    // media folder); every unit takes its files from them again.
    if (m_files[0])
        return;
    std::unique_lock lock(m_mediaLock);
    if (wait && m_mediaWorker.joinable())
        m_mediaWake.wait(lock, [this] { return m_listedReady; });
    if (!m_listedReady || !m_listed[0])
        return;
    m_files[0] = std::move(m_listed[0]);
    m_files[1] = std::move(m_listed[1]);
    lock.unlock();
    markMediaOf(QString());
}

void LiveChecks::takeVerdicts(bool wait)
{
    if (m_judged)
        return;
    takeMediaFiles(wait);
    std::unique_lock lock(m_mediaLock);
    if (wait && m_mediaWorker.joinable())
        m_mediaWake.wait(lock, [this] { return m_verdictsReady; });
    if (!m_verdictsReady || !m_files[0])
        return;
    for (int k = 0; k < 2; ++k) {
        m_files[k]->verdicts = std::move(m_pendingVerdicts[k]);
        m_files[k]->clear[0] = std::move(m_pendingClear[k][0]);
        m_files[k]->clear[1] = std::move(m_pendingClear[k][1]);
    }
    m_judged = true;
    lock.unlock();
    m_dirty = true;
    scheduleChanged();
}

void LiveChecks::markMediaOf(const QString &key)
{
    // The units with a word of that text (every unit for none) are checked again.
    const auto &books = m_editor.document().books;
    for (std::size_t b = 0; b < books.size() && b < m_books.size(); ++b) {
        for (std::size_t u = 0; u < books[b].units.size() && u < m_books[b].units.size(); ++u) {
            const auto &words = books[b].units[u].words;
            if (key.isEmpty() || std::any_of(words.begin(), words.end(),
                                             [&](const EditorWord &word) { return mediaKey(word.english) == key; }))
                m_books[b].units[u].dirty = true;
        }
    }
    m_dirty = true;
    scheduleChanged();
}

LiveChecks::MediaText LiveChecks::mediaOf(int row, QString folded, const QString &english) const
{
    // What was set since the save, else what the folder holds.
    MediaText text;
    text.row = row;
    for (const int k : {0, 1}) {
        const auto &edits = m_editor.document().media.of(k == 0 ? MediaKind::Picture : MediaKind::Recording);
        const auto edit = edits.find(folded);
        if (edit != edits.end()) {
            text.chosen[k] = edit->second.file.isEmpty() ? -1 : MediaText::kSetFile;
            continue;
        }
        const MediaFiles &files = *m_files[k];
        const media::MediaMatch::Taken taken = files.lookup->take(folded, english);
        // (A library's file the program finds elsewhere than in the listing has no verdict.)
        text.chosen[k] = taken.chosen.isEmpty() ? -1 : files.index.value(taken.chosen, MediaText::kSetFile);
        for (const QString &other : taken.others)
            text.others[k].push_back(files.index.value(other, -1));
    }
    text.hash = qHash(folded);
    text.folded = std::move(folded);
    return text;
}

} // namespace lexivox::editor
