#pragma once

#include <QString>

// The texts of lexivox-library, all in the one translation context
// "lexivox::tools" (lupdate files every tr() call in this namespace there).
namespace lexivox::tools {

// `text` in the teacher's language; with `n`, in the plural form `n` takes
// ("1 book", "2 books").
QString tr(const char *text, const char *disambiguation = nullptr, int n = -1);

} // namespace lexivox::tools
