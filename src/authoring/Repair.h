#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

// Putting back what a run that did not end left clear.
namespace lexivox::authoring {

// Finishes an interrupted replacement of the library (a build over it, an
// import: authoring/Replacement.h; `finished` says what was done), then
// scrambles the database and every picture and recording of `libraryFolder`
// that lies in clear form, judged by its form (files of unknown content are
// never touched). Refused while the program runs on the library; the
// scrambling is refused on a library that may not be written. `changed` lists
// the files scrambled, relative to the folder.
Status repairLibrary(const QString &libraryFolder, QStringList *changed, QStringList *finished = nullptr);

// Why the library may not be written (the program's own decision: the
// library/readOnly setting, a read-only mount, files this user may not write),
// or nothing when it may.
std::optional<QString> libraryReadOnly(const QString &libraryFolder);

// Whether the program runs on `libraryFolder` now, by its own lock.
bool programRunsOn(const QString &libraryFolder);

} // namespace lexivox::authoring
