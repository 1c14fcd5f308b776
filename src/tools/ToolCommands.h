#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

// The commands of lexivox-library: their names, arguments, help texts and options.
namespace lexivox::tools {

enum class Option
{
    Password,
    CodePage,
    Verbose,
    Details,
    Encoding,
    ShrinkPictures,
    SpeakMissing,
    Book,
    Unit,
    FromUnit,
    Install,
};

// One command of the tool.
struct Command
{
    const char *name;
    QStringList arguments; // names for the usage line
    const char *help;      // untranslated: shown through tr()
    QList<Option> options;
    const char *moreHelp = nullptr; // a text more commands share, shown after `help`
    QStringList helpArguments = {}; // what the help's %1, %2, ... stand for
};

// Every command of the tool.
const QList<Command> &commands();

// The help of `command`, translated.
QString helpOf(const Command &command);

// The command named `name`, or null.
const Command *findCommand(const QString &name);

// The option of the command line for `option`.
QCommandLineOption optionFor(Option option);

// The help of the tool as a whole, translated.
QString generalHelp();

} // namespace lexivox::tools
