#include "authoring/Translate.h"

#include <QCoreApplication>
#include <QDir>

namespace lexivox::authoring {

QString tr(const char *text, const char *disambiguation, int n)
{
    return QCoreApplication::translate("lexivox::authoring", text, disambiguation, n);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace lexivox::authoring
