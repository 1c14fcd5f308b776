#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

// Putting back what a run that did not end left clear.
namespace lexivox::authoring {

// Scrambles the database and every picture and recording of `libraryFolder`
// that lies in clear form, judged by its form (files of unknown content are
// never touched). Refused while the program runs on the library and on a
// library that may not be written. `changed` lists the files scrambled,
// relative to the folder.
Status repairLibrary(const QString &libraryFolder, QStringList *changed);

// Whether the library may not be written: library/readOnly=true in its
// lexivox.ini, or a folder this user may not write to.
bool libraryReadOnly(const QString &libraryFolder);

// Whether the program runs on `libraryFolder` now, by its own lock.
bool programRunsOn(const QString &libraryFolder);

} // namespace lexivox::authoring
