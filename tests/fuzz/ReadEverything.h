#pragma once

#include "core/Result.h"

#include <QString>

// What the fuzzer does with one input, and what the regression table checks: a
// database file opened with the password its own header holds, and every user
// table read whole through the reader, every value touched; a table with an
// integer column is read once more filtered on it, which takes the path that
// tests row bytes before cracking them.
namespace lexivox::fuzz {

Status readEverything(const QString &path);

} // namespace lexivox::fuzz
