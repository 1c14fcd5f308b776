#pragma once

#include "tools/ToolCommands.h"

#include <QString>
#include <QStringList>

#include <functional>

class QCommandLineParser;
class QTextStream;

// The command line of lexivox-library as every command shares it, and the
// commands that read a database file as it is (tables, dump), which
// lexivox-dump runs on its own.
namespace lexivox::tools {

// A wrong command line: the message, then the usage line of `command` (of the
// tool when null) and where the help is. Returns kExitUsage.
int usageError(QTextStream &err, const QString &message, const Command *command = nullptr);

// A command that ran and failed: the message. Returns kExitFailed.
int failed(QTextStream &err, const QString &message);

// The password: --password, else library/password of lexivox.ini in `folder`,
// then beside the program, as the program looks it up.
struct Access
{
    QString password;
    int jet3CodePage = 0;
};

Access accessFor(const QCommandLineParser &parser, const QString &folder);

// What runs a command once its command line is read: the options, the
// positional arguments.
using CommandRun = std::function<int(const QCommandLineParser &parser, const QStringList &arguments)>;

// `command` with its options and arguments (the command's name left out):
// its help, its usage error, or `run`.
int runCommandLine(const Command &command, const QStringList &arguments, QTextStream &out, QTextStream &err,
                   const CommandRun &run);

// Whether `name` is tables or dump.
bool isTableCommand(const QString &name);

// tables FILE and dump FILE TABLE: a database file read as it is.
int runTableCommand(const QCommandLineParser &parser, const QStringList &arguments, const Command &command,
                    QTextStream &out, QTextStream &err);

// The tool's tables and dump commands alone (the command's name first), with
// the same output, messages and exit statuses as the tool; any other command
// is unknown here.
int runTableTool(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace lexivox::tools
