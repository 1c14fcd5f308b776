#include "folder/LibraryAccess.h"

#include "core/LibraryLayout.h"
#include "folder/FolderIndex.h"
#include "folder/HardLinks.h"
#include "folder/LibraryFolder.h"
#include "folder/Translate.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace lexivox::folder {

namespace {

AccessDecision readOnly(QString reason)
{
    return {AccessMode::ReadOnly, std::move(reason)};
}

QString shown(const LibraryFolder &folder, const QString &name)
{
    return QDir::toNativeSeparators(name.isEmpty() ? folder.currentPath() : folder.currentPath() + u'/' + name);
}

// The library/readOnly setting as people write it: true, yes, on or 1 say
// read-only, false, no, off or 0 (or no setting) in place; anything else is
// taken as read-only, the side on which nothing can be lost. Empty: in place.
std::optional<QString> readOnlySetting(const LibraryFolder &folder, const LibrarySettings &settings)
{
    if (!settings.readOnly)
        return std::nullopt;
    const QString &value = *settings.readOnly;
    const QString text = value.trimmed().toLower();
    for (const char *no : {"false", "no", "off", "0", ""}) {
        if (text == QLatin1String(no))
            return std::nullopt;
    }
    const QString file = shown(folder, settings.libraryFile);
    for (const char *yes : {"true", "yes", "on", "1"}) {
        if (text == QLatin1String(yes))
            return folder::tr("%1 says library/readOnly=%2").arg(file, value);
    }
    return folder::tr("%1 says library/readOnly=%2, which is neither true nor false: read-only to be safe")
        .arg(file, value);
}

// A file found not writable: `name` relative to the library folder.
AccessDecision unwritable(const LibraryFolder &folder, const QString &name, bool markedReadOnly)
{
    return readOnly(markedReadOnly ? folder::tr("%1 is marked read-only").arg(shown(folder, name))
                                   : folder::tr("this user may not write %1").arg(shown(folder, name)));
}

bool isUnwritable(FileWriting writing)
{
    return writing == FileWriting::MarkedReadOnly || writing == FileWriting::Refused;
}

int checkingThreads(const AccessOptions &options)
{
    if (options.threads > 0)
        return options.threads;
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 8);
}

// A media folder whose files are looked at on the check's threads.
struct LargeFolder
{
    QString name;
    std::unique_ptr<OpenFolder> folder;
    std::unique_ptr<IndexBuild> index;
    std::optional<FolderListing> listing;
};

} // namespace

struct AccessCheck::Work
{
    Work(const LibraryFolder &libraryFolder, AccessOptions accessOptions)
        : folder(libraryFolder), options(std::move(accessOptions))
    {
    }

    // Everything but the files of large folders; nothing when those decide.
    std::optional<AccessDecision> checkAtOnce();
    void run();
    void checkFiles();
    void decide(AccessDecision decided);

    const LibraryFolder &folder;
    AccessOptions options;
    std::vector<LargeFolder> large;
    // Joined by cancel() (and the destructor) before anything it uses goes.
    std::jthread thread;
    std::atomic<bool> cancelled{false};

    mutable std::mutex mutex;
    std::condition_variable decidedOrStopped;
    std::optional<AccessDecision> decision;
    std::function<void(const AccessDecision &)> done;
    bool stopped = false;
    std::condition_variable releasedOrCancelled;
    bool released = false;

    void release()
    {
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        releasedOrCancelled.notify_all();
    }
};

AccessCheck::AccessCheck(const LibraryFolder &folder, AccessOptions options)
    : m_work(std::make_unique<Work>(folder, std::move(options)))
{
    if (auto decided = m_work->checkAtOnce()) {
        m_work->decision = std::move(decided);
        return;
    }
    // Announced here, so that the first lookup, made right after, knows.
    Work *work = m_work.get();
    std::function<void()> awaited;
    if (work->options.heldUntilReleased)
        awaited = [work] { work->release(); };
    for (LargeFolder &large : m_work->large)
        large.index = std::make_unique<IndexBuild>(m_work->folder, large.folder->info(), awaited);
    m_work->thread = std::jthread(&Work::run, m_work.get());
}

std::optional<AccessDecision> AccessCheck::Work::checkAtOnce()
{
    const LibrarySettings settings = options.settings ? *options.settings : readLibrarySettings(folder, {});
    if (auto reason = readOnlySetting(folder, settings))
        return readOnly(*reason);
    if (folder.onReadOnlyMount())
        return readOnly(folder::tr("%1 is on a file system mounted read-only").arg(shown(folder, {})));
    if (!folder.mayWrite({}))
        return readOnly(folder::tr("this user may not write the folder %1").arg(shown(folder, {})));

    const QString database = findEntry(folder, {}, layout::kDatabaseFileName, EntryKind::File, Spelling::ExactFirst);
    if (!database.isEmpty()) {
        if (!folder.look(database).anyWriteBit)
            return unwritable(folder, database, true);
        if (!folder.mayWrite(database))
            return unwritable(folder, database, false);
        // Making it clear would make the other file clear too.
        if (const EntryInfo info = folder.look(database); linkedOutside(folder, info))
            return readOnly(folder::tr("%1 is not the library's alone: %2")
                                .arg(shown(folder, database), linkedOutsideText(folder, info)));
    }
    // The files LibraryFiles::mediaFiles() lists (those a run flips), one
    // pass per media folder, each file looked at by its raw name. A small
    // folder's listing serves its index too.
    const QString pictures = layout::kPictureFolder.toCaseFolded();
    const QString voices = layout::kVoiceFolder.toCaseFolded();
    for (const QString &entry : folder.entries({}).value_or(QStringList())) {
        const QString folded = entry.toCaseFolded();
        if (folded != pictures && folded != voices)
            continue;
        std::unique_ptr<OpenFolder> opened = folder.openFolder(entry);
        if (!opened)
            continue;
        if (opened->info().size >= options.largeFolderBytes) {
            large.push_back({entry, std::move(opened), nullptr, std::nullopt});
            continue;
        }
        const std::optional<FolderListing> listing = opened->list();
        if (!listing)
            continue;
        IndexBuild(folder, opened->info()).publish(*listing);
        for (qsizetype i = 0; i < listing->size(); ++i) {
            const FileWriting writing = opened->writing(listing->rawName(i));
            if (isUnwritable(writing))
                return unwritable(folder, entry + u'/' + QFile::decodeName(listing->rawName(i)),
                                  writing == FileWriting::MarkedReadOnly);
        }
    }
    if (large.empty())
        return AccessDecision{};
    return std::nullopt;
}

AccessCheck::~AccessCheck()
{
    cancel();
}

void AccessCheck::Work::run()
{
    if (options.heldUntilReleased) {
        std::unique_lock lock(mutex);
        releasedOrCancelled.wait(lock, [this] { return released || cancelled.load(); });
    }
    if (options.beforeListing)
        options.beforeListing(cancelled);
    // Each folder listed on a thread of its own; its index is there as soon as
    // its listing is.
    const auto listOne = [this](LargeFolder &large) {
        large.listing = large.folder->list(&cancelled);
        if (large.listing)
            large.index->publish(*large.listing);
        large.index.reset();
    };
    std::vector<std::jthread> listers;
    for (std::size_t i = 1; i < large.size(); ++i)
        listers.emplace_back(listOne, std::ref(large[i]));
    listOne(large.front());
    for (std::jthread &lister : listers)
        lister.join();
    if (cancelled.load())
        return;
    checkFiles();
    // The indexes keep the names; the rest of the listings goes.
    for (LargeFolder &folder : large) {
        folder.listing.reset();
        folder.folder.reset();
    }
}

void AccessCheck::Work::checkFiles()
{
    // The first unwritable file in the order of a single pass (folder by
    // folder, each in listing order), whichever thread meets it: each
    // finding is a key (folder, position, marked) and the smallest wins;
    // a thread stops where a smaller key was found already.
    constexpr quint64 kNone = std::numeric_limits<quint64>::max();
    const auto keyOf = [](std::size_t folder, qsizetype position) {
        return (quint64(folder) << 40) | (quint64(position) << 1);
    };
    struct Chunk
    {
        std::size_t folder;
        qsizetype begin;
        qsizetype end;
    };
    const int threads = checkingThreads(options);
    std::vector<Chunk> chunks;
    for (std::size_t f = 0; f < large.size(); ++f) {
        if (!large[f].listing)
            continue;
        const qsizetype count = large[f].listing->size();
        const qsizetype step = std::max<qsizetype>(256, (count + threads - 1) / threads);
        for (qsizetype begin = 0; begin < count; begin += step)
            chunks.push_back({f, begin, std::min(count, begin + step)});
    }
    std::atomic<quint64> found{kNone};
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t c = next++; c < chunks.size(); c = next++) {
            const Chunk &chunk = chunks[c];
            const OpenFolder &opened = *large[chunk.folder].folder;
            const FolderListing &listing = *large[chunk.folder].listing;
            for (qsizetype i = chunk.begin; i < chunk.end; ++i) {
                const quint64 key = keyOf(chunk.folder, i);
                if (cancelled.load(std::memory_order_relaxed) || found.load(std::memory_order_relaxed) < key)
                    return;
                const FileWriting writing = opened.writing(listing.rawName(i));
                if (!isUnwritable(writing))
                    continue;
                const quint64 mine = key | (writing == FileWriting::MarkedReadOnly ? 1 : 0);
                quint64 seen = found.load();
                while (mine < seen && !found.compare_exchange_weak(seen, mine)) {
                }
                break;
            }
        }
    };
    std::vector<std::jthread> helpers;
    for (int t = 1; t < std::min<int>(threads, static_cast<int>(chunks.size())); ++t)
        helpers.emplace_back(work);
    work();
    for (std::jthread &helper : helpers)
        helper.join();
    if (cancelled.load())
        return;

    const quint64 first = found.load();
    if (first == kNone)
        return decide({});
    const LargeFolder &where = large[static_cast<std::size_t>(first >> 40)];
    const auto position = static_cast<qsizetype>((first & ((quint64(1) << 40) - 1)) >> 1);
    decide(
        unwritable(folder, where.name + u'/' + QFile::decodeName(where.listing->rawName(position)), (first & 1) != 0));
}

void AccessCheck::Work::decide(AccessDecision decided)
{
    std::function<void(const AccessDecision &)> call;
    {
        const std::lock_guard lock(mutex);
        decision = std::move(decided);
        if (!cancelled.load())
            call = std::move(done);
    }
    decidedOrStopped.notify_all();
    if (call)
        call(*decision);
}

std::optional<AccessDecision> AccessCheck::decision() const
{
    const std::lock_guard lock(m_work->mutex);
    return m_work->decision;
}

AccessDecision AccessCheck::wait()
{
    release();
    std::unique_lock lock(m_work->mutex);
    m_work->decidedOrStopped.wait(lock, [this] { return m_work->decision || m_work->stopped; });
    if (!m_work->decision)
        return readOnly(folder::tr("the check of %1 was stopped").arg(shown(m_work->folder, {})));
    return *m_work->decision;
}

void AccessCheck::whenDecided(std::function<void(const AccessDecision &)> done)
{
    std::unique_lock lock(m_work->mutex);
    if (!m_work->decision) {
        m_work->done = std::move(done);
        return;
    }
    const AccessDecision decision = *m_work->decision;
    lock.unlock();
    done(decision);
}

void AccessCheck::release()
{
    m_work->release();
}

void AccessCheck::cancel()
{
    {
        const std::lock_guard lock(m_work->mutex);
        m_work->cancelled = true;
    }
    m_work->releasedOrCancelled.notify_all();
    if (m_work->thread.joinable())
        m_work->thread.join();
    // Folders never listed (stopped before) end their announcement here.
    for (LargeFolder &large : m_work->large)
        large.index.reset();
    {
        const std::lock_guard lock(m_work->mutex);
        m_work->stopped = true;
        m_work->done = nullptr;
    }
    m_work->decidedOrStopped.notify_all();
}

AccessDecision decideAccess(const LibraryFolder &folder, const AccessOptions &options)
{
    return AccessCheck(folder, options).wait();
}

AccessDecision decideAccess(const QString &libraryFolder, const AccessOptions &options)
{
    auto folder = LibraryFolder::open(libraryFolder);
    if (!folder)
        return {}; // nothing to decide on: the reading itself says what is wrong
    return decideAccess(*folder.value(), options);
}

} // namespace lexivox::folder
