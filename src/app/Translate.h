#pragma once

#include <QCoreApplication>
#include <QString>

namespace lexivox {

// The program's texts outside the study window, all in the translation
// context "lexivox". Always written lexivox::tr(): lupdate files a call by the
// scope it is written in, and a plain tr() in lexivox::app, or in a class,
// would land in a context the program never asks for.
// With `n`, in the plural form `n` takes.
inline QString tr(const char *text, const char *disambiguation = nullptr, int n = -1)
{
    return QCoreApplication::translate("lexivox", text, disambiguation, n);
}

} // namespace lexivox
