#pragma once

class QApplication;
class QString;

namespace lexivox::app {

// The whole run of the program: the library folder is the executable's folder,
// or the one named by the only argument. Returns the process's exit code.
int runProgram(QApplication &application);

// One run on `libraryFolder`: the folder held open, the choice between using the
// library in place and read-only (said on stderr when `verbose`); in place the
// one-copy lock and recovery after a run that did not end cleanly; the study
// window from its load to its unload. The settings
// file is looked for in the library folder, then in `programFolder`.
int runStudy(const QString &libraryFolder, const QString &programFolder, bool verbose = false);

} // namespace lexivox::app
