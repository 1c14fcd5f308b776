#pragma once

#include "authoring/CheckReport.h"
#include "core/Result.h"

#include <QString>
#include <QStringList>

// The library's database as a file for Access, and an edited copy back.
namespace lexivox::authoring {

// Writes a clear copy of the library's database to `file` (which must not
// exist). The library is only read.
Status exportDatabase(const QString &libraryFolder, const QString &file);

// Checks `file` (clear or scrambled) as the program's start-up would check a
// library, with `password`; findings go to `report`, and any error refuses the
// import. Otherwise an interrupted build or import of the library is finished
// first (`finished` says what was done), the current database is kept as
// dbEnglishword.mdb.bak (scrambled) and the new one takes its place,
// scrambled, by one rename over it. Refused while the program runs on the
// library. `changed` lists the files written.
Status importDatabase(const QString &libraryFolder, const QString &file, const QString &password, int jet3CodePage,
                      CheckReport &report, QStringList *changed, QStringList *finished = nullptr);

} // namespace lexivox::authoring
