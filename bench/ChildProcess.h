#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

namespace lexivox::bench {

// Runs `argv` (its first the program's path) with its output and errors
// thrown away, and waits for it: its wait status, or nothing when it could
// not be started or waited for.
std::optional<int> runQuietly(std::vector<QByteArray> argv);

} // namespace lexivox::bench
