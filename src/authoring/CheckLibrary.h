#pragma once

#include "authoring/CheckReport.h"
#include "authoring/LibraryContent.h"
#include "folder/SettingsFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Reading a library folder the way the program's start-up reads it, with every
// condition the start-up rests on checked and every broken one reported, not
// the first only. The library is never changed.
namespace lexivox::authoring {

struct LibraryReading
{
    bool opened = false;    // the database could be opened and its tables read
    QString databasePath;   // the database file as found (any letter case), or empty
    QByteArray database;    // its bytes in the clear form
    int jetVersion = -1;    // 0 Jet 3, 1 Jet 4, ...
    LibraryContent content; // the books as the program numbers them (first BookNum rows)
    // FeatureTable columns beyond caption, BookNum, LastBook and LastUnit, as "name=value".
    QStringList otherFeatureValues;
    // BookTable rows after the first BookNum ones, which the program never reads.
    QStringList unusedBookRows;
};

// The part of a library whose units and words a reading takes: all of it, or
// book `book` (1-based) alone, with its unit `unit` only or its units from
// `fromUnit` on. The other books are named, with no units; the book's other
// units have no words. Findings are those of the part.
struct LibraryPart
{
    int book = 0; // 0: the whole library
    int unit = 0;
    int fromUnit = 0;
    // Whether each word's place is written (ContentWord::where, a text of
    // some fifty characters); a reader that names no word in its findings
    // (export, the sheet) leaves it empty.
    bool wordPlaces = true;
    // A reading a book at a time: when set, each book of the part is handed
    // here once its units and words are read, and its words are let go
    // after, so that a large library is never held whole (the reading keeps
    // the books' names and the units' captions). Findings come as before.
    std::function<void(int bookNumber, const ContentBook &book)> eachBook = {};
};

// Reads the database of `libraryFolder` with `password`; every problem goes to
// `report` with the place it is in (table, row, column; book, unit, word).
LibraryReading readLibrary(const QString &libraryFolder, const QString &password, int jet3CodePage, CheckReport &report,
                           const LibraryPart &part = {});

// Reads database bytes (clear form) as readLibrary does; `shownName` names them in messages.
LibraryReading readDatabase(const QByteArray &clearBytes, const QString &shownName, const QString &password,
                            int jet3CodePage, CheckReport &report, const LibraryPart &part = {});

// Everything `check` reports for a library folder: the database as above, the
// words, their media and files left clear.
void checkLibraryFolder(const QString &libraryFolder, const QString &password, int jet3CodePage, CheckReport &report);

} // namespace lexivox::authoring
