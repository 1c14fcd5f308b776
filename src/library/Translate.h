#pragma once

#include <QCoreApplication>
#include <QString>

namespace lexivox::library {

// The word library's texts, all in the translation context "lexivox::library".
// Inside a member function write library::tr(): lupdate files a plain tr()
// there under the class, a context the program never asks for.
inline QString tr(const char *text)
{
    return QCoreApplication::translate("lexivox::library", text);
}

} // namespace lexivox::library
