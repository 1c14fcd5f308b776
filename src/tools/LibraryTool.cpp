#include "tools/LibraryTool.h"

#include "authoring/WordList.h"
#include "tools/LibraryBuilder.h"
#include "tools/TableDump.h"

#include <QDir>

#include <optional>

namespace lexivox::tools {

namespace {

const char *const kGeneralHelp = R"(Usage: lexivox-library COMMAND ARGUMENTS [--password P]

Builds and inspects Lexivox word libraries.

Commands:
  build SOURCE_DIR LIBRARY_DIR   build a library folder from a source folder
  tables FILE                    list the user tables of a database file
  dump FILE TABLE                print a table as tab-separated text

Run "lexivox-library COMMAND --help" for the details of a command.

Exit status: 0 on success, 1 when the command fails, 2 for a wrong command line.
)";

const char *const kBuildHelp = R"(Usage: lexivox-library build SOURCE_DIR LIBRARY_DIR [--password P] [--encoding E]

Builds a word library from SOURCE_DIR into LIBRARY_DIR.

SOURCE_DIR holds:
  words.tsv    The word list, tab-separated, or as words.csv (comma- or
  or words.csv semicolon-separated, as a spreadsheet saves it; a field may be
               put in double quotes, "" standing for one quote, but no field
               may hold a line break). The first line is the header
                 book<TAB>unit<TAB>english<TAB>chinese   (or book,unit,...)
               and every further line one word: the book name, the unit
               caption, the English text and the Chinese meaning. Books are
               numbered in the order they first appear, units in the order
               they first appear within their book, and words keep the order
               of the file. Fields are taken exactly as written (blanks
               included); in words.tsv \t \n \r \\ stand for a tab, line
               feed, carriage return and backslash. Empty lines are skipped.
               The English text names the word's picture and recording.
               Encodings: UTF-8 (with or without a byte order mark), UTF-16
               with a byte order mark, and GBK/GB18030 ("ANSI" on a Chinese
               Windows) when the text shows it; --encoding names one instead.
               The summary says which encoding and separator were used and why.
  library.ini  optional:
                 [library]
                 caption=Edition caption    (default: empty)
                 lastBook=1                 (the book the program starts on)
                 lastUnit=1                 (its unit the program starts on)
               Lines starting with ; or # are comments; a value in double
               quotes keeps the blanks at its ends.
  pictures/    optional: JPEG pictures named by English text, e.g. apple.jpg
  recordings/  optional: RIFF/WAVE recordings named that way, e.g. apple.wav
  Media names are matched without regard to letter case.

LIBRARY_DIR receives dbEnglishword.mdb, Pics/, voice/ (every file scrambled)
and lexivox.ini with the library password (key library/password). Only these
four are replaced; other files in LIBRARY_DIR stay. The library is built in a
temporary folder beside LIBRARY_DIR and moved into place only when complete:
on an error LIBRARY_DIR is left as it was.

Options:
  --password P   the database password (at most 20 characters);
                 default: the password of the installed program
  --encoding E   read the word list as E: utf-8, utf-16, gbk (also gb18030)
  --help         show this text
)";

const char *const kTablesHelp = R"(Usage: lexivox-library tables FILE [--password P]

Lists the user tables of the database FILE, one a line, in catalog order.

FILE is read as it lies on disk: a scrambled file is read through a clear copy
in a temporary folder; FILE itself is never changed.

Options:
  --password P   the database password; without it the file is opened with no
                 password (which suits a file that has none)
  --help         show this text
)";

const char *const kDumpHelp = R"(Usage: lexivox-library dump FILE TABLE [--password P]

Prints TABLE of the database FILE as tab-separated text: a header line of
column names, then the rows in the order the file holds them.

Fields: a backslash, tab, line feed and carriage return inside a value are
written \\ \t \n \r; NULL is an empty field; Yes/No values are true or false;
dates are ISO 8601 (2024-03-01T08:30:00); binary values are lower-case hex.

FILE is read as it lies on disk: a scrambled file is read through a clear copy
in a temporary folder; FILE itself is never changed.

Options:
  --password P   the database password; without it the file is opened with no
                 password (which suits a file that has none)
  --help         show this text
)";

struct CommandLine
{
    QString command;
    QStringList positional;
    std::optional<QString> password;
    std::optional<QString> encoding;
    bool help = false;
};

// Splits the arguments; an error is a message for a wrong command line.
std::optional<QString> parse(const QStringList &arguments, CommandLine *line)
{
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            if (line->command.isEmpty())
                line->command = argument;
            else
                line->positional.append(argument);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line->help = true;
        } else if (argument == QLatin1String("--password")) {
            if (i + 1 == arguments.size())
                return QStringLiteral("--password needs a value");
            line->password = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--password="))) {
            line->password = argument.mid(int(sizeof("--password=") - 1));
        } else if (argument == QLatin1String("--encoding")) {
            if (i + 1 == arguments.size())
                return QStringLiteral("--encoding needs a value");
            line->encoding = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--encoding="))) {
            line->encoding = argument.mid(int(sizeof("--encoding=") - 1));
        } else {
            return QStringLiteral("unknown option %1").arg(argument);
        }
    }
    return std::nullopt;
}

int usageError(QTextStream &err, const QString &message, const QString &command = {})
{
    err << "lexivox-library: " << message << '\n'
        << "Run \"lexivox-library " << (command.isEmpty() ? QString() : command + u' ') << "--help\" for help.\n";
    return kExitUsage;
}

int failed(QTextStream &err, const QString &message)
{
    err << "lexivox-library: " << message << '\n';
    return kExitFailed;
}

int runBuild(const CommandLine &line, QTextStream &out, QTextStream &err)
{
    LibraryBuilder builder(line.positional[0]);
    builder.setPassword(line.password.value_or(kDefaultLibraryPassword));
    if (line.encoding) {
        const auto encoding = authoring::textEncodingFromName(*line.encoding);
        if (!encoding)
            return usageError(err,
                              QStringLiteral("unknown encoding %1; the encodings are %2")
                                  .arg(*line.encoding, authoring::textEncodingNames()),
                              line.command);
        builder.setEncoding(encoding);
    }
    const QString library = line.positional[1];
    const auto error = builder.build(library);
    const BuildSummary &summary = builder.summary();
    for (const QString &finding : summary.report.lines())
        err << finding << '\n';
    if (error)
        return failed(err, error->message);
    out << "Built " << QDir::toNativeSeparators(library) << ": " << summary.books << " books, " << summary.units
        << " units, " << summary.words << " words, " << summary.pictures << " pictures, " << summary.recordings
        << " recordings\n"
        << summary.wordList << '\n';
    return kExitOk;
}

} // namespace

int runLibraryTool(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    CommandLine line;
    const std::optional<QString> wrong = parse(arguments, &line);

    struct Command
    {
        const char *name;
        int arguments;
        const char *help;
    };
    static const Command commands[] = {{"build", 2, kBuildHelp}, {"tables", 1, kTablesHelp}, {"dump", 2, kDumpHelp}};
    const Command *command = nullptr;
    for (const Command &c : commands) {
        if (line.command == QLatin1String(c.name))
            command = &c;
    }

    if (line.help && (command || line.command.isEmpty())) {
        out << (command ? command->help : kGeneralHelp);
        return kExitOk;
    }
    if (wrong)
        return usageError(err, *wrong, command ? line.command : QString());
    if (line.command.isEmpty())
        return usageError(err, QStringLiteral("no command given"));
    if (!command)
        return usageError(err, QStringLiteral("unknown command %1").arg(line.command));
    if (line.positional.size() != command->arguments)
        return usageError(err,
                          QStringLiteral("%1 takes %2 arguments, %3 given")
                              .arg(line.command)
                              .arg(command->arguments)
                              .arg(line.positional.size()),
                          line.command);

    if (line.command == QLatin1String("build"))
        return runBuild(line, out, err);

    const QString password = line.password.value_or(QString());
    if (line.command == QLatin1String("tables")) {
        const auto tables = listUserTables(line.positional[0], password);
        if (!tables)
            return failed(err, tables.error().message);
        for (const QString &table : tables.value())
            out << table << '\n';
        return kExitOk;
    }
    if (auto error = dumpTable(line.positional[0], line.positional[1], password, out))
        return failed(err, error->message);
    return kExitOk;
}

} // namespace lexivox::tools
