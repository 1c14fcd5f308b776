#pragma once

class QApplication;

namespace lexivox::app {

// The whole run of the program: the library folder (the executable's folder,
// or the one named by the only argument), the one-copy lock, recovery after a
// run that did not end cleanly, the study window from its load to its unload.
// Returns the process's exit code.
int runProgram(QApplication &application);

} // namespace lexivox::app
