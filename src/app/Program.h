#pragma once

#include "folder/LibraryAccess.h"

#include <QString>
#include <QStringList>

#include <optional>

class QApplication;
class QCoreApplication;

namespace lexivox::app {

// The program's identity (name, version, desktop file name) and its messages'
// language, set on whichever application object runs.
void prepareApplication(QCoreApplication &application);

// What the command line asks for: --help and --version are answered here on
// stdout, a wrong command line is refused on stderr with the usage line; both
// end the run (`run` false) with `exitCode`.
struct CommandLine
{
    bool run = true;
    int exitCode = 0;
    std::optional<QString> library; // a library folder or its database file
    bool verbose = false;
};
CommandLine readCommandLine(const QStringList &arguments);

// The folder chooser of a run that found no library (object name
// "libraryChooser"): it opens on `demoFolder`, the installed demo library, and
// offers it beside the user's home. A folder without a library is said (box
// and stderr) and the chooser comes again; nothing when the learner cancels.
std::optional<QString> chooseLibraryFolder(const QString &demoFolder);

// The whole run of the program: the command line, the library found where
// LibraryLocation.h says (or chosen by the learner), then runStudy. Returns
// the process's exit code.
int runProgram(QApplication &application);

// One run on `libraryFolder`: the folder held open, the choice between using the
// library in place and read-only (said on stderr when `verbose`); in place the
// one-copy lock and recovery after a run that did not end cleanly; the study
// window from its load to its unload. The settings file is looked for in the
// library folder, then in `settingsFolder`. Where the choice waits for the
// files of large media folders, the run starts as a read-only one and becomes
// the one chosen when the choice comes (`accessOptions` say what is large).
int runStudy(const QString &libraryFolder, const QString &settingsFolder, bool verbose = false,
             const folder::AccessOptions &accessOptions = {});

} // namespace lexivox::app
