// lexivox-dump: the tables and dump commands of lexivox-library, which runs
// this program for them (the same arguments, the same output, messages and
// exit statuses). It loads Qt Core and the database reader alone: a dump of a
// table of 100,000 rows takes about half the memory of the whole tool.
#include "i18n/Translations.h"
#include "tools/CommandLine.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Messages in Chinese for a zh locale, as the tool's own.
    lexivox::i18n::installTranslations(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int status = lexivox::tools::runTableTool(arguments, out, err);
    out.flush();
    err.flush();
    return status;
}
