#include "tools/LibraryTool.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    // The check measures library texts with the study window's fonts, which
    // takes a GUI application; the tool never shows a window, so it needs no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int status = lexivox::tools::runLibraryTool(arguments, out, err);
    out.flush();
    err.flush();
    return status;
}
