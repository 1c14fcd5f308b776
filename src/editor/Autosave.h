#pragma once

#include "editor/EditorDocument.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The unsaved edits of a document, kept under $XDG_STATE_HOME/lexivox-editor/
// while the editor runs, so that they can be offered again after a crash. A
// folder is known by its identity (device and inode), so a library that was
// moved or renamed meanwhile still finds its edits; a new library has one
// place of its own.
namespace lexivox::editor {

// The file that keeps the unsaved edits of `document`.
QString autosavePath(const EditorDocument &document);

// Writes the books and settings of `document` there (whole or not at all).
bool writeAutosave(const EditorDocument &document);
void removeAutosave(const EditorDocument &document);

struct KeptEdits
{
    authoring::ContentSettings settings;
    std::vector<EditorBook> books;
    QDateTime written;
};

// The edits kept for `document`, when they are there and belong to its folder.
std::optional<KeptEdits> readAutosave(const EditorDocument &document);

} // namespace lexivox::editor
