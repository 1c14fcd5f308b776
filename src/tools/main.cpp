#include "tools/LibraryTool.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int status = lexivox::tools::runLibraryTool(arguments, out, err);
    out.flush();
    err.flush();
    return status;
}
