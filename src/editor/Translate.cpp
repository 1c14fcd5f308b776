#include "editor/Translate.h"

#include <QCoreApplication>
#include <QDir>

namespace lexivox::editor {

QString tr(const char *text)
{
    return QCoreApplication::translate("lexivox::editor", text);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace lexivox::editor
