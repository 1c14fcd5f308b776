#pragma once

#include "core/Result.h"

#include "authoring/CheckReport.h"
#include "authoring/CheckSource.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lexivox::tools {

// The password a library gets unless another one is asked for: the value the
// program's lexivox.ini carries as installed.
inline const QString kDefaultLibraryPassword = QStringLiteral("kermivant");

using authoring::kLibraryIniFileName;
using authoring::kPicturesSourceFolder;
using authoring::kRecordingsSourceFolder;
using authoring::kWordListFileName;

// The source folder's form is described in authoring/CheckSource.h. The
// library folder receives dbEnglishword.mdb, Pics/, voice/ (every file in the
// scrambled form) and lexivox.ini (library/password); nothing else there is
// touched.

using lexivox::Error;
using lexivox::ErrorKind;
using lexivox::Status;

struct BuildSummary
{
    int books = 0;
    int units = 0;
    int words = 0;
    int pictures = 0;
    int recordings = 0;
    authoring::CheckReport report; // every finding about the source, errors included
    QString wordList;              // which word list, read in which encoding and separator, and why
};

class LibraryBuilder
{
public:
    explicit LibraryBuilder(QString sourceFolder);

    void setPassword(const QString &password) { m_password = password; }
    // Reads the word list in this encoding instead of recognising it.
    void setEncoding(std::optional<authoring::TextEncoding> encoding) { m_options.encoding = encoding; }

    // Reads and checks the source (summary().report lists what was found; any
    // error there and nothing is written), builds the library in a temporary folder
    // beside `libraryFolder` and only then moves dbEnglishword.mdb, Pics/,
    // voice/ and lexivox.ini into place. On an error `libraryFolder` is as it was.
    Status build(const QString &libraryFolder);

    const BuildSummary &summary() const { return m_summary; }

private:
    QString m_source;
    QString m_password = kDefaultLibraryPassword;
    authoring::SourceOptions m_options;
    BuildSummary m_summary;
};

} // namespace lexivox::tools
