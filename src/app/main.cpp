#include "app/Program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    {
        // The command line is read before any window system is reached, so
        // that --help, --version and a wrong command line work on a terminal
        // without a display.
        QCoreApplication commandLine(argc, argv);
        lexivox::app::prepareApplication(commandLine);
        const lexivox::app::CommandLine line = lexivox::app::readCommandLine(QCoreApplication::arguments());
        if (!line.run)
            return line.exitCode;
    }
    QApplication application(argc, argv);
    return lexivox::app::runProgram(application);
}
