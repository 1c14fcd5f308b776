#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// A library is replaced (a build over it, an imported database) from a work
// folder inside the library folder. Before the first of its moves the tool
// writes a record of every move into the library folder, and removes it after
// the last: a library folder holding that record is half old, half new until
// the tool finishes the moves (lexivox-library repair, the next build or
// import). Nothing else may use such a folder.
namespace lexivox::layout {

// The work folder: what a replacement brings in and what it sets aside.
inline const QString kReplacementWorkFolder = QStringLiteral(".lexivox-work");
// The record of the moves of a replacement under way.
inline const QString kReplacementRecord = QStringLiteral(".lexivox-replacing");

// Whether a replacement of the library in `libraryFolder` was begun and not
// finished: anything under the record's name counts, a link too.
inline bool replacementUnfinished(const QString &libraryFolder)
{
    const QFileInfo record(QDir(libraryFolder).filePath(kReplacementRecord));
    return record.exists() || record.isSymLink();
}

} // namespace lexivox::layout
