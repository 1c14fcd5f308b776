#pragma once

#include "authoring/CheckReport.h"
#include "core/Result.h"

#include <QString>

#include <optional>

// Turning a library back into a source folder that the build makes the same
// library from: words.tsv, library.ini, pictures/ and recordings/, all clear.
namespace lexivox::authoring {

struct ExportOptions
{
    QString password;
    int jet3CodePage = 0;
    // A part of the library: one book's unit (`unit`) or its units from
    // `fromUnit` on. Without `book` the whole library.
    std::optional<int> book;
    std::optional<int> unit;
    std::optional<int> fromUnit;
};

struct ExportSummary
{
    int books = 0;
    int units = 0;
    int words = 0;
    int pictures = 0;
    int recordings = 0;
    CheckReport report; // what words.tsv cannot hold, media that needed care, ...
};

// Exports `libraryFolder` into `sourceFolder`, which must not exist or be
// empty. The library is only read. A book or unit that does not exist is
// ToolErrorKind::BadArgument, naming what exists.
Status exportLibrary(const QString &libraryFolder, const QString &sourceFolder, const ExportOptions &options,
                     ExportSummary *summary);

} // namespace lexivox::authoring
