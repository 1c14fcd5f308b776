#pragma once

#include "editor/EditorDocument.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The unsaved edits of a document, kept under $XDG_STATE_HOME/lexivox-editor/
// while the editor runs, so that they can be offered again after a crash. A
// folder is known by its identity (device and inode), so a library that was
// moved or renamed meanwhile still finds its edits; a new library has a place
// of its own for each editor that starts one.
namespace lexivox::editor {

// The file that keeps the unsaved edits of a folder's document.
QString autosavePath(const EditorDocument &document);

// One editor's hold on what it edits, for as long as it edits it: a second
// editor on the same folder is told so (and opens it read-only), and no two
// editors keep their edits in one file. The hold is a lock on a file beside
// the kept edits, which the system lets go when the editor ends in any way.
class EditClaim
{
public:
    enum class Outcome
    {
        Claimed,
        HeldElsewhere, // another editor edits this folder
        Failed,        // the state folder cannot be written: nothing is kept
    };
    // Claims the folder of `document`; a new library gets the first place no
    // editor holds.
    explicit EditClaim(const EditorDocument &document);
    ~EditClaim();
    EditClaim(const EditClaim &) = delete;
    EditClaim &operator=(const EditClaim &) = delete;

    Outcome outcome() const { return m_outcome; }
    // Where this editor keeps the unsaved edits; empty unless claimed.
    QString keptEditsPath() const;

private:
    Outcome m_outcome = Outcome::Failed;
    QString m_key;
    QString m_lockPath;
    int m_fd = -1;
};

// Writes the books, settings and media edits of `document` to `path` (whole or not at all).
bool writeAutosave(const QString &path, const EditorDocument &document);

struct KeptEdits
{
    authoring::ContentSettings settings;
    std::vector<EditorBook> books;
    MediaEdits media; // the pictures and recordings set
    QDateTime written;
};

// The edits kept in `path`, when they are there and belong to the folder of `document`.
std::optional<KeptEdits> readAutosave(const QString &path, const EditorDocument &document);

} // namespace lexivox::editor
