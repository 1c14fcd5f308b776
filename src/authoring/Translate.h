#pragma once

#include <QString>

// The texts of the teacher's side, all in the one translation context
// "lexivox::authoring" (lupdate files every tr() call in this namespace there).
namespace lexivox::authoring {

// `text` in the teacher's language; with `n`, in the plural form `n` takes.
QString tr(const char *text, const char *disambiguation = nullptr, int n = -1);

// A path as the system writes it, for messages.
QString shown(const QString &path);

} // namespace lexivox::authoring
