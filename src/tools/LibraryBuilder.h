#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lexivox::tools {

// The password a library gets unless another one is asked for: the value the
// program's lexivox.ini carries as installed.
inline const QString kDefaultLibraryPassword = QStringLiteral("kermivant");

inline const QString kWordListFileName = QStringLiteral("words.tsv");
inline const QString kLibraryIniFileName = QStringLiteral("library.ini");
inline const QString kPicturesSourceFolder = QStringLiteral("pictures");
inline const QString kRecordingsSourceFolder = QStringLiteral("recordings");

// The source folder of a library, as the help text of the tool describes it:
//
//   words.tsv    UTF-8, first line "book<TAB>unit<TAB>english<TAB>chinese",
//                then one word a line with those four fields. Books are
//                numbered in the order they first appear, units in the order
//                they first appear within their book; words keep file order.
//                Empty lines are skipped; fields are taken exactly as written.
//   library.ini  optional:  [library]  caption=<edition caption>  lastBook=<n>
//                lastUnit=<n>  (defaults: empty caption, 1, 1); ';' or '#'
//                starts a comment line; a value may be put in double quotes
//                to keep blanks at its ends.
//   pictures/    optional: <english>.jpg, JPEG pictures
//   recordings/  optional: <english>.wav, RIFF/WAVE recordings
//
// Media names are matched without regard to letter case. The library folder
// receives dbEnglishword.mdb, Pics/, voice/ (every file in the scrambled form)
// and lexivox.ini (library/password); nothing else there is touched.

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
    QStringList notes; // harmless findings, e.g. a picture that no word uses
};

class LibraryBuilder
{
public:
    explicit LibraryBuilder(QString sourceFolder);

    void setPassword(const QString &password) { m_password = password; }

    // Reads and checks the source, builds the library in a temporary folder
    // beside `libraryFolder` and only then moves dbEnglishword.mdb, Pics/,
    // voice/ and lexivox.ini into place. On an error `libraryFolder` is as it was.
    Status build(const QString &libraryFolder);

    const BuildSummary &summary() const { return m_summary; }

private:
    QString m_source;
    QString m_password = kDefaultLibraryPassword;
    BuildSummary m_summary;
};

} // namespace lexivox::tools
