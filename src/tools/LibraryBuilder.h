#pragma once

#include "core/Result.h"

#include "authoring/CheckReport.h"
#include "authoring/CheckSource.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lexivox::tools {

// The password a library gets unless another one is asked for: the value the
// program's lexivox.ini carries as installed.
inline const QString kDefaultLibraryPassword = QStringLiteral("kermivant");

// The source folder's form is described in authoring/CheckSource.h. The
// library folder receives dbEnglishword.mdb, Pics/, voice/ (every file in the
// scrambled form) and lexivox.ini (library/password); nothing else there is
// touched.

// Called now and then during a long step: what is being done, how much of how much.
using BuildProgress = std::function<void(const QString &what, int done, int total)>;

struct BuildSummary
{
    int books = 0;
    int units = 0;
    int words = 0;
    int pictures = 0;
    int recordings = 0;
    authoring::CheckReport report; // every finding about the source, errors included
    QString wordList;              // which word list, read in which encoding and separator
    QString wordListDetails;       // the same, and why each was taken
    QStringList converted;         // "pictures/apple.png: PNG 800x600 converted to JPEG", ...
    QStringList spoken;            // English texts whose recording espeak-ng made
    QStringList finished;          // what an interrupted earlier build or import had left, and what was done
};

class LibraryBuilder
{
public:
    explicit LibraryBuilder(QString sourceFolder);

    void setPassword(const QString &password) { m_password = password; }
    // Reads the word list in this encoding instead of recognising it.
    void setEncoding(std::optional<authoring::TextEncoding> encoding) { m_options.encoding = encoding; }
    // Scales pictures larger than the window can show sharp on a 2x display down.
    void setShrinkPictures(bool shrink) { m_options.shrinkPictures = shrink; }
    // Words without a recording get one spoken by espeak-ng.
    void setSpeakMissing(bool speak) { m_speakMissing = speak; }
    // The lexivox.ini the library gets, as the library being replaced has it:
    // what a teacher set there (codePage, readOnly, comments) stays; its
    // password is set in it only when it names none or another one.
    void setSettingsFile(QByteArray bytes) { m_settingsFile = std::move(bytes); }
    // Keeps the first `perKind` findings of a kind as they are shown and only
    // counts the others (authoring::CheckReport::keepAtMost); 0, as without
    // it, keeps all. A build that speaks missing recordings keeps all.
    void setKeptFindings(int perKind) { m_keptFindings = perKind; }
    // Called during the long steps of a build of a few hundred words or more.
    void setProgress(BuildProgress progress) { m_progress = std::move(progress); }

    // Reads and checks the source (summary().report lists what was found; any
    // error there and nothing is written), builds the library in a work folder
    // inside `libraryFolder` and only then moves dbEnglishword.mdb, Pics/,
    // voice/ and lexivox.ini into place, all or nothing (authoring/Replacement.h).
    // On an error `libraryFolder` is as it was.
    Status build(const QString &libraryFolder);

    const BuildSummary &summary() const { return m_summary; }

private:
    QString m_source;
    QString m_password = kDefaultLibraryPassword;
    authoring::SourceOptions m_options;
    BuildProgress m_progress;
    bool m_speakMissing = false;
    QByteArray m_settingsFile;
    int m_keptFindings = 0;
    BuildSummary m_summary;
};

} // namespace lexivox::tools
