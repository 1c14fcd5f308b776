#pragma once

#include "core/Replacement.h"
#include "core/Result.h"

#include <QString>
#include <QStringList>

// Replacing a library all or nothing. What comes in is staged in the work
// folder inside the library folder (one file system; it moves with the
// folder); a record naming every move is written and synced before the first
// move and removed after the last, so that a replacement stopped at any
// moment is run forward to the new library, or back to the old one when the
// new side is not whole, by the next tool command on the folder. Every
// function here expects the caller to hold the library's lock.
namespace lexivox::authoring {

// What an unfinished replacement left in a library folder, looked at without
// changing anything.
struct ReplacementState
{
    enum class Kind
    {
        None,        // no trace of one
        WorkLeft,    // a work folder without a record: the library is whole, the folder only takes room
        Interrupted, // the record: half old, half new
        Unusable,    // a record that cannot be followed (not ours, or the files do not match it)
    };
    Kind kind = Kind::None;
    int movesDone = 0;
    int moves = 0;
    bool forward = true;     // Interrupted: repair puts the new library in place (else the old one back)
    QString problem;         // Unusable: why
    QStringList earlierWork; // work folders of builds of an earlier version beside the library folder
};

ReplacementState inspectReplacement(const QString &libraryFolder);

// Finishes what an interrupted replacement left: runs the recorded moves
// forward or back, removes the record and the work folder, and deals with the
// work folders an earlier version's builds left beside the library folder.
// `done` says what was done, one line each.
Status finishReplacement(const QString &libraryFolder, QStringList *done);

// One replacement, from its work folder to the moves.
class LibraryReplacement
{
public:
    // `durable`: the new files and every move are on the disk before the
    // record goes (a library is replaced); off for a folder that held none.
    LibraryReplacement(QString libraryFolder, bool durable);
    ~LibraryReplacement();
    LibraryReplacement(const LibraryReplacement &) = delete;
    LibraryReplacement &operator=(const LibraryReplacement &) = delete;

    // Creates an empty work folder (after finishReplacement() has cleared any
    // earlier one).
    Status prepare();
    // Where the new entries are staged, under their names in the library.
    QString stagingFolder() const;
    // Where old entries are set aside.
    QString asideFolder() const;

    // Sets `replaced` (names in the library folder) aside and moves `staged`
    // (names in stagingFolder()) into the library folder, under the record.
    // When a move fails, the moves made are undone. The work folder is
    // removed in every case.
    Status replace(const QStringList &replaced, const QStringList &staged);
    // Gives up before any move: the work folder goes.
    void abandon();

private:
    QString m_library;
    bool m_durable;
    bool m_prepared = false;
};

// Called after every move of a replacement with the number made so far (0:
// the record is written, nothing moved yet). A test stops the tool there with
// LEXIVOX_TEST_STOP_AFTER_MOVE=k: the process is killed after move k.
void replacementMoved(int movesMade);

} // namespace lexivox::authoring
