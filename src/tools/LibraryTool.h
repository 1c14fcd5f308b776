#pragma once

#include <QStringList>

class QTextStream;

namespace lexivox::tools {

// Exit statuses of lexivox-library.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // the command ran and failed (bad source, unreadable file, ...)
inline constexpr int kExitUsage = 2;  // the command line itself is wrong

// Runs the tool on `arguments` (without the program name). Results go to
// `out`, messages to `err`; the password never appears in either.
int runLibraryTool(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace lexivox::tools
