#pragma once

#include <QCoreApplication>
#include <QString>

namespace lexivox::folder {

// The library folder's texts, all in the translation context "lexivox::folder".
// Inside a member function write folder::tr(): lupdate files a plain tr()
// there under the class, a context the program never asks for.
inline QString tr(const char *text)
{
    return QCoreApplication::translate("lexivox::folder", text);
}

} // namespace lexivox::folder
