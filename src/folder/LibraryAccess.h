#pragma once

#include "folder/SettingsFile.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace lexivox::folder {

class LibraryFolder;

// How a run uses a library: in place (files made clear on disk while in use
// and scrambled again after), or without writing anything.
enum class AccessMode
{
    InPlace,
    ReadOnly,
    // Not known yet: used as ReadOnly is (nothing written) until the decision
    // comes, then settled to one of the two.
    Pending,
};

struct AccessDecision
{
    AccessMode mode = AccessMode::InPlace;
    QString reason; // for ReadOnly: why, naming the setting, the mount or the file
};

struct AccessOptions
{
    // A media folder whose own size is at least this many bytes (its entries
    // take that much: some thousands of files) has its files looked at on
    // other threads; smaller ones at once.
    qint64 largeFolderBytes = 64 * 1024;
    // The threads that look at the files of large folders; 0: from the
    // number of processors.
    int threads = 0;
    // Runs on the checking thread before it lists the large folders, given
    // the flag that cancel() sets: lets a test hold the check where nothing
    // of it is known yet.
    std::function<void(const std::atomic<bool> &cancelled)> beforeListing;
    // The files of large folders wait to be looked at until release() (or
    // wait(), or a lookup that waits for one of their indexes): a run's
    // window comes up first, without that work beside it.
    bool heldUntilReleased = false;
    // The library's settings as the run read them; without them the check
    // reads the library's own lexivox.ini itself.
    std::optional<LibrarySettings> settings;
};

// Decides once, at start and without writing, how a library may be used. It is
// read-only when its lexivox.ini says library/readOnly=true, when its folder
// lies on a file system mounted read-only, or when this user may not write the
// folder, its database file or any file of its media folders (as the system
// judges it, and a file without any write permission bit counts as read-only
// even for root, who may write anything else), or when its database file has
// a name outside the library (a hard link), which making it clear would change.
//
// Everything but the files of large media folders is looked at in the
// constructor. Those files are looked at on threads of the check's own,
// which also build the folders' indexes for findEntry() (a lookup meanwhile
// takes the exact spelling when it exists); the decision is known when both
// are done. A check held until released starts on them only then. The folder
// must outlive the check.
class AccessCheck
{
public:
    explicit AccessCheck(const LibraryFolder &folder, AccessOptions options = {});
    // Stops what still runs and waits for it: no decision comes after.
    ~AccessCheck();
    AccessCheck(const AccessCheck &) = delete;
    AccessCheck &operator=(const AccessCheck &) = delete;

    // The decision, once it is known.
    std::optional<AccessDecision> decision() const;
    // Waits for the decision (releasing a held check).
    AccessDecision wait();
    // Lets a check held by AccessOptions::heldUntilReleased go on.
    void release();
    // `done` gets the decision once: at once on this thread when it is known
    // already, else on the checking thread when it comes (never after cancel()).
    void whenDecided(std::function<void(const AccessDecision &)> done);
    // Stops the check and waits for its threads; no decision comes after.
    void cancel();

private:
    struct Work;
    std::unique_ptr<Work> m_work;
};

// The decision of an AccessCheck, waited for.
AccessDecision decideAccess(const LibraryFolder &folder, const AccessOptions &options = {});
// The same for a folder by its path (the library tool).
AccessDecision decideAccess(const QString &libraryFolder, const AccessOptions &options = {});

} // namespace lexivox::folder
