#include "tools/CommandLine.h"
#include "tools/Translate.h"

#include "core/LibraryLayout.h"
#include "core/ProgramFolders.h"
#include "folder/SettingsFile.h"
#include "tools/LibraryTool.h"
#include "tools/TableDump.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace lexivox::tools {

int usageError(QTextStream &err, const QString &message, const Command *command)
{
    err << "lexivox-library: " << message << '\n';
    if (command)
        err << tr("Usage: lexivox-library %1 %2").arg(QString::fromLatin1(command->name), command->arguments.join(u' '))
            << '\n'
            << tr("Run \"lexivox-library %1 --help\" for help.").arg(QString::fromLatin1(command->name)) << '\n';
    else
        err << tr("Usage: lexivox-library COMMAND ARGUMENTS [OPTIONS]") << '\n'
            << tr("Run \"lexivox-library --help\" for help.") << '\n';
    return kExitUsage;
}

int failed(QTextStream &err, const QString &message)
{
    err << "lexivox-library: " << message << '\n';
    return kExitFailed;
}

Access accessFor(const QCommandLineParser &parser, const QString &folder)
{
    const folder::LibrarySettings settings =
        folder::readLibrarySettings(folder, layout::programDataFolder(QCoreApplication::applicationDirPath()));
    Access access;
    access.password = parser.isSet(QStringLiteral("password")) ? parser.value(QStringLiteral("password"))
                                                               : settings.password.value_or(QString());
    access.jet3CodePage = settings.jet3CodePage;
    return access;
}

int runCommandLine(const Command &command, const QStringList &arguments, QTextStream &out, QTextStream &err,
                   const CommandRun &run)
{
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, tr("show the help"));
    parser.addOption(help);
    for (Option option : command.options)
        parser.addOption(optionFor(option));
    if (!parser.parse(QStringList{QStringLiteral("lexivox-library")} + arguments))
        return usageError(err, parser.errorText(), &command);
    if (parser.isSet(help)) {
        out << helpOf(command);
        return kExitOk;
    }
    const QStringList positional = parser.positionalArguments();
    // build --install NAME names the library folder itself.
    const bool install = command.options.contains(Option::Install) && parser.isSet(QStringLiteral("install"));
    const qsizetype expected = command.arguments.size() - (install ? 1 : 0);
    if (positional.size() != expected)
        return usageError(
            err,
            tr("%1 takes %2 arguments, %3 given").arg(QLatin1String(command.name)).arg(expected).arg(positional.size()),
            &command);
    return run(parser, positional);
}

bool isTableCommand(const QString &name)
{
    return name == QLatin1String("tables") || name == QLatin1String("dump");
}

int runTableCommand(const QCommandLineParser &parser, const QStringList &arguments, const Command &command,
                    QTextStream &out, QTextStream &err)
{
    Access access = accessFor(parser, QFileInfo(arguments[0]).absolutePath());
    if (parser.isSet(QStringLiteral("code-page"))) {
        bool ok = false;
        access.jet3CodePage = parser.value(QStringLiteral("code-page")).toInt(&ok);
        if (!ok || access.jet3CodePage <= 0)
            return usageError(
                err, tr("--code-page needs a code page number, not %1").arg(parser.value(QStringLiteral("code-page"))),
                &command);
    }
    const bool verbose = parser.isSet(QStringLiteral("verbose"));
    QString reason;
    auto sayCodePage = [&] {
        if (verbose)
            err << "lexivox-library: " << QDir::toNativeSeparators(arguments[0]) << ": " << reason << '\n';
    };
    if (QLatin1String(command.name) == QLatin1String("tables")) {
        std::vector<jet::DamagedTable> damaged;
        const auto tables = listUserTables(arguments[0], access.password, access.jet3CodePage, &reason, &damaged);
        if (!tables)
            return failed(err, tables.error().message);
        sayCodePage();
        // Every table is listed; which of them cannot be read is said apart.
        for (const QString &table : tables.value())
            out << table << '\n';
        for (const jet::DamagedTable &table : damaged)
            err << "lexivox-library: " << table.why << '\n';
        return kExitOk;
    }
    if (auto error = dumpTable(arguments[0], arguments[1], access.password, out, access.jet3CodePage,
                               verbose ? &reason : nullptr))
        return failed(err, error->message);
    sayCodePage();
    return kExitOk;
}

int runTableTool(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    if (arguments.isEmpty())
        return usageError(err, tr("no command given"));
    const Command *command = findCommand(arguments.first());
    if (!command || !isTableCommand(arguments.first()))
        return usageError(err, tr("unknown command %1").arg(arguments.first()));
    return runCommandLine(*command, arguments.mid(1), out, err,
                          [&](const QCommandLineParser &parser, const QStringList &positional) {
                              return runTableCommand(parser, positional, *command, out, err);
                          });
}

} // namespace lexivox::tools
