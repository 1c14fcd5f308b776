#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

class QApplication;
class QCoreApplication;
class QWidget;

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
// LibraryLocation.h says (or chosen by the learner), then its StudyRun.
// Returns the process's exit code.
int runProgram(QApplication &application);

// A message of the program's own on stderr ("lexivox: ...").
void printError(const QString &message);
// Every failure is said twice: in a box for the learner, on stderr for a run
// without a visible screen (`onStderr`, when it says more than the box).
void showFailure(QMessageBox::Icon icon, const QString &message, const QString &onStderr = {});
// Ends whatever is open the way the learner would: message boxes first, so
// their handlers return, then `window`, if any, through its close box.
void closeEverything(QWidget *window);

} // namespace lexivox::app
