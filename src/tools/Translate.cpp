#include "tools/Translate.h"

#include <QCoreApplication>

namespace lexivox::tools {

QString tr(const char *text, const char *disambiguation, int n)
{
    return QCoreApplication::translate("lexivox::tools", text, disambiguation, n);
}

} // namespace lexivox::tools
