#include "tools/LibraryTool.h"
#include "tools/Translate.h"

#include "authoring/CheckLibrary.h"
#include "authoring/CheckSource.h"
#include "authoring/DatabaseTransfer.h"
#include "authoring/Export.h"
#include "authoring/Repair.h"
#include "authoring/Replacement.h"
#include "authoring/WordList.h"
#include "authoring/WordSheet.h"
#include "core/LibraryLayout.h"
#include "core/ProgramFolders.h"
#include "core/Replacement.h"
#include "folder/InstanceLock.h"
#include "scrambler/LibraryFiles.h"
#include "tools/LibraryBuilder.h"
#include "tools/TableDump.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextStream>

#include <unistd.h>

#include <algorithm>
#include <optional>

namespace lexivox::tools {

namespace {

const char *const kGeneralHelp =
    QT_TRANSLATE_NOOP("lexivox::tools", R"(Usage: lexivox-library COMMAND ARGUMENTS [OPTIONS]

Builds, checks, repairs and exports Lexivox word libraries.

Commands:
  build SOURCE_DIR LIBRARY_DIR      build a library folder from a source folder
  check FOLDER                      report every problem of a library or source folder
  repair LIBRARY_DIR                scramble again what a crashed run left clear
  export LIBRARY_DIR SOURCE_DIR     turn a library back into a source folder
  export-database LIBRARY_DIR FILE  write a clear copy of the database for Access
  import-database LIBRARY_DIR FILE  check an edited database and put it in place
  sheet LIBRARY_DIR OUT.pdf         print the words of a library as an A4 word sheet
  tables FILE                       list the user tables of a database file
  dump FILE TABLE                   print a table as tab-separated text

Run "lexivox-library COMMAND --help" for the details of a command.

Options:
  --help      show this text
  --version   show the version

Exit status: 0 on success, 1 when the command fails (for check: any warning
or error), 2 for a wrong command line.
)");

const char *const kBuildHelp = QT_TRANSLATE_NOOP(
    "lexivox::tools", R"(Usage: lexivox-library build SOURCE_DIR LIBRARY_DIR [--password P] [--encoding E]
                              [--shrink-pictures] [--speak-missing] [--verbose]
       lexivox-library build SOURCE_DIR --install NAME [OPTIONS]

Builds a word library from SOURCE_DIR into LIBRARY_DIR, or with --install
into $XDG_DATA_HOME/lexivox/libraries/NAME (~/.local/share/... by default),
where Lexivox lists it among the learner's libraries.

SOURCE_DIR holds:
  words.tsv    The word list, tab-separated, or as words.csv (comma- or
  or words.csv semicolon-separated, as a spreadsheet saves it; a field may be
               put in double quotes, "" standing for one quote, but no field
               may hold a line break). The first line is the header
                 book<TAB>unit<TAB>english<TAB>chinese   (or book,unit,...)
               and every further line one word: the book name, the unit
               caption, the English text and the Chinese meaning. The
               header names the columns in any order, letter case and
               blanks ignored, and by these names too:
                 book      教材, 书, 册
                 unit      单元, 课, 课文
                 english   英文, 单词, 英语
                 chinese   中文, 释义, 意思, 中文意思
               A header that names a column twice or lacks one is refused,
               and so is an english column of Chinese text beside a chinese
               column without any (the two swapped). Books are
               numbered in the order they first appear, units in the order
               they first appear within their book, and words keep the order
               of the file. Fields are taken exactly as written (blanks
               included); in words.tsv \t \n \r \\ stand for a tab, line
               feed, carriage return and backslash. Empty lines are skipped.
               The English text names the word's picture and recording.
               Encodings: UTF-8 (with or without a byte order mark), UTF-16
               with a byte order mark, and GBK/GB18030 ("ANSI" on a Chinese
               Windows) when the text shows it; --encoding names one instead.
               The summary says which encoding and separator were used;
               --verbose says why.
               Two further header columns, bookNumber and unitNumber, tell
               books (units) apart by number instead of by name, so that two
               books of one name stay two books.
  library.ini  optional:
                 [library]
                 caption=Edition caption    (default: empty)
                 lastBook=1                 (the book the program starts on)
                 lastUnit=1                 (its unit the program starts on)
               Lines starting with ; or # are comments; a value in double
               quotes keeps the blanks at its ends and may use the escapes.
  pictures/    optional: pictures named by English text, e.g. apple.jpg. A
               JPEG is copied byte for byte (whatever its ending: .jpg, .jpeg,
               .JPG); .png .webp .bmp .gif pictures are converted to JPEG with
               their orientation applied and transparency on white.
  recordings/  optional: recordings named that way, e.g. apple.wav. A WAV the
               program plays is copied byte for byte; .mp3 .ogg .flac (and
               other formats libsndfile reads) are converted to 16-bit WAV.
               .m4a/.aac recordings cannot be read: convert them first.
  Media names are matched without regard to letter case.

Every problem of the source folder is reported at once, as "check" does.
Errors stop the build: nothing is written. Warnings and notes do not.

LIBRARY_DIR receives dbEnglishword.mdb, Pics/, voice/ (every file scrambled)
and lexivox.ini with the library password (key library/password). Only these
four are replaced; other files in LIBRARY_DIR stay. The library is built in a
work folder inside LIBRARY_DIR and moved into place only when complete: on an
error LIBRARY_DIR is left as it was. A build stopped while it moves the files
(a crash, a kill, a power cut) is finished by the next build, import-database
or repair on LIBRARY_DIR, which leave it wholly the old library or wholly the
new one. Refused while the program runs on that library.

Options:
  --password P   the database password (at most 20 characters);
                 default: the password of the installed program
  --encoding E   read the word list as E: utf-8, utf-16, gbk (also gb18030)
  --shrink-pictures
                 scale pictures larger than the window shows sharp on a
                 high-density display down (off: pictures stay as given)
  --speak-missing
                 give words without a recording one spoken by espeak-ng
                 (English voice); the summary lists them
  --verbose      say which encoding and separator the word list was read
                 in and why, with the figures
  --install NAME build into the learner's library folder NAME instead of
                 LIBRARY_DIR (a plain folder name)
  --help         show this text
)");

const char *const kCheckHelp =
    QT_TRANSLATE_NOOP("lexivox::tools", R"(Usage: lexivox-library check FOLDER [--password P] [--encoding E] [--verbose]

Reports every problem of FOLDER in one pass, each with where it is and the
likely fix, then a summary. FOLDER is a library folder (it holds
dbEnglishword.mdb) or a source folder (words.tsv, library.ini, pictures/,
recordings/); the first line says which was found. Nothing is changed.

Levels:
  error    stops a build or a start of the program
  warning  a likely mistake: a media file named by a near-miss of a word or
           by its Chinese, a column or word in the other script, a
           duplicate word, a text that does not fit the study window, a
           picture or recording that cannot be used, files left clear by a
           run that did not end

Findings come errors first, then warnings, then notes, each in the order of
the files; when the word list cannot be read, only its errors.
  note     normal but worth knowing: a word without a picture or recording,
           media that no word uses

Options:
  --password P   the database password; default: library/password of
                 lexivox.ini in the library folder, then beside the program
  --encoding E   a source folder's word list is in E: utf-8, utf-16, gbk
  --verbose      say which encoding and separator the word list was read
                 in and why, with the figures
  --help         show this text

Exit status: 0 with notes only, 1 with any warning or error, 2 for a wrong
command line.
)");

const char *const kRepairHelp = QT_TRANSLATE_NOOP("lexivox::tools", R"(Usage: lexivox-library repair LIBRARY_DIR

Scrambles the database file and every picture and recording that a run of
the program which did not end left in clear form, and lists what it changed.
A file's form is judged by its first bytes (database, JPEG, RIFF); files of
any other content are left alone. Nothing else is changed.

First it finishes a build or import-database that was stopped while it
replaced the library: the library becomes wholly the new one (or wholly the
old one, when the new one is not complete), and the work folder goes.

Refused while the program runs on that library, and on a library that may
not be written.

Options:
  --help   show this text
)");

const char *const kSheetHelp = QT_TRANSLATE_NOOP(
    "lexivox::tools", R"(Usage: lexivox-library sheet LIBRARY_DIR OUT.pdf [--book N [--unit M]] [--password P]

Writes a printable word sheet of the library in LIBRARY_DIR to OUT.pdf: A4
pages, each unit starting on a page of its own with the book and unit as
caption, then every word of the unit, 12 to a page, with its picture, its
English text and its Chinese meaning in the fonts of the study window. The
pages are numbered. The library is only read.

Options:
  --book N       only book N (numbered from 1, as in the program's list)
  --unit M       only unit M of that book
  --password P   the database password; default: library/password of
                 lexivox.ini in LIBRARY_DIR, then beside the program
  --help         show this text
)");

const char *const kExportHelp = QT_TRANSLATE_NOOP(
    "lexivox::tools",
    R"(Usage: lexivox-library export LIBRARY_DIR SOURCE_DIR [--book N [--unit M | --from-unit M]] [--password P]

Turns the library in LIBRARY_DIR (ours, or one made in Access, Jet 3 or
Jet 4, with or without a password) back into a source folder that "build"
makes the same library from: words.tsv, library.ini (caption, lastBook,
lastUnit), pictures/ and recordings/, all in clear form. Pictures and
recordings are copied byte for byte. The library is only read.

SOURCE_DIR must not exist or must be empty.

What words.tsv cannot hold (a book without units, a unit without words) and
FeatureTable values the build does not write are reported as notes.

Options:
  --book N        export only book N ...
  --unit M        ... its unit M (a source folder for that unit alone)
  --from-unit M   ... its units from M on
  --password P    the database password; default: library/password of
                  lexivox.ini in the library folder, then beside the program
  --help          show this text
)");

const char *const kExportDatabaseHelp =
    QT_TRANSLATE_NOOP("lexivox::tools", R"(Usage: lexivox-library export-database LIBRARY_DIR FILE

Writes a clear copy of the library's database to FILE (which must not exist),
to be opened and edited in Access. The library is only read. The copy keeps
the library's database password.

Options:
  --help   show this text
)");

const char *const kImportDatabaseHelp =
    QT_TRANSLATE_NOOP("lexivox::tools", R"(Usage: lexivox-library import-database LIBRARY_DIR FILE [--password P]

Checks the edited database FILE as the program's start-up would and, when it
has no errors, keeps the current database as dbEnglishword.mdb.bak
(scrambled) and puts FILE's content in its place, scrambled, with one rename:
the library never lacks a database. FILE itself is not changed. Refused while
the program runs on that library.

Options:
  --password P   the database password; default: library/password of
                 lexivox.ini in the library folder, then beside the program
  --help         show this text
)");

const char *const kTablesHelp =
    QT_TRANSLATE_NOOP("lexivox::tools", R"(Usage: lexivox-library tables FILE [--password P] [--code-page N] [--verbose]

Lists the user tables of the database FILE, one a line, in catalog order.
A table that cannot be read whole is listed all the same, and said on stderr
with what is damaged and where.

FILE is read as it lies on disk: a scrambled file is made clear as it is read,
with no copy anywhere; FILE itself is never changed.

Options:
  --password P   the database password; default: library/password of
                 lexivox.ini beside FILE, then beside the program; without
                 either the file is opened with no password
  --code-page N  read a Jet 3 file's text in code page N (936, 1252, ...);
                 default: library/codePage of lexivox.ini, else decided from
                 the file's own text
  --verbose      say on stderr which code page the text is read in and why
  --help         show this text
)");

const char *const kDumpHelp = QT_TRANSLATE_NOOP(
    "lexivox::tools", R"(Usage: lexivox-library dump FILE TABLE [--password P] [--code-page N] [--verbose]

Prints TABLE of the database FILE as tab-separated text: a header line of
column names, then the rows in the order the file holds them.

Fields: a backslash, tab, line feed and carriage return inside a value are
written \\ \t \n \r; NULL is an empty field; Yes/No values are true or false;
dates are ISO 8601 (2024-03-01T08:30:00); binary values are lower-case hex.

FILE is read as it lies on disk: a scrambled file is made clear as it is read,
with no copy anywhere; FILE itself is never changed.

Options:
  --password P   the database password; default: library/password of
                 lexivox.ini beside FILE, then beside the program; without
                 either the file is opened with no password
  --code-page N  read a Jet 3 file's text in code page N (936, 1252, ...);
                 default: library/codePage of lexivox.ini, else decided from
                 the file's own text
  --verbose      say on stderr which code page the text is read in and why
  --help         show this text
)");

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

struct Command
{
    const char *name;
    QStringList arguments; // names for the usage line
    const char *help;
    QList<Option> options;
};

const QList<Command> &commands()
{
    static const QList<Command> list = {
        {"build",
         {QStringLiteral("SOURCE_DIR"), QStringLiteral("LIBRARY_DIR")},
         kBuildHelp,
         {Option::Password, Option::Encoding, Option::ShrinkPictures, Option::SpeakMissing, Option::Details,
          Option::Install}},
        {"check", {QStringLiteral("FOLDER")}, kCheckHelp, {Option::Password, Option::Encoding, Option::Details}},
        {"repair", {QStringLiteral("LIBRARY_DIR")}, kRepairHelp, {}},
        {"export",
         {QStringLiteral("LIBRARY_DIR"), QStringLiteral("SOURCE_DIR")},
         kExportHelp,
         {Option::Password, Option::Book, Option::Unit, Option::FromUnit}},
        {"export-database", {QStringLiteral("LIBRARY_DIR"), QStringLiteral("FILE")}, kExportDatabaseHelp, {}},
        {"import-database",
         {QStringLiteral("LIBRARY_DIR"), QStringLiteral("FILE")},
         kImportDatabaseHelp,
         {Option::Password}},
        {"sheet",
         {QStringLiteral("LIBRARY_DIR"), QStringLiteral("OUT.pdf")},
         kSheetHelp,
         {Option::Password, Option::Book, Option::Unit}},
        {"tables", {QStringLiteral("FILE")}, kTablesHelp, {Option::Password, Option::CodePage, Option::Verbose}},
        {"dump",
         {QStringLiteral("FILE"), QStringLiteral("TABLE")},
         kDumpHelp,
         {Option::Password, Option::CodePage, Option::Verbose}},
    };
    return list;
}

QCommandLineOption optionFor(Option option)
{
    switch (option) {
    case Option::Password:
        return {QStringLiteral("password"), tr("the database password"), QStringLiteral("P")};
    case Option::CodePage:
        return {QStringLiteral("code-page"), tr("the code page of a Jet 3 file's text"), QStringLiteral("N")};
    case Option::Verbose:
        return {QStringLiteral("verbose"), tr("say which code page the text is read in and why")};
    case Option::Details:
        return {QStringLiteral("verbose"), tr("say how the word list was read and why")};
    case Option::Encoding:
        return {QStringLiteral("encoding"), tr("the word list's encoding"), QStringLiteral("E")};
    case Option::ShrinkPictures:
        return {QStringLiteral("shrink-pictures"), tr("scale down pictures larger than the window shows sharp")};
    case Option::SpeakMissing:
        return {QStringLiteral("speak-missing"), tr("speak words without a recording with espeak-ng")};
    case Option::Book:
        return {QStringLiteral("book"), tr("export only this book"), QStringLiteral("N")};
    case Option::Unit:
        return {QStringLiteral("unit"), tr("export only this unit of the book"), QStringLiteral("M")};
    case Option::Install:
        return {QStringLiteral("install"), tr("build into the learner's library folder NAME"), QStringLiteral("NAME")};
    case Option::FromUnit:
        break;
    }
    return {QStringLiteral("from-unit"), tr("export the units of the book from this one on"), QStringLiteral("M")};
}

int usageError(QTextStream &err, const QString &message, const Command *command = nullptr)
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

// The password: --password, else library/password of lexivox.ini in `folder`,
// then beside the program, as the program looks it up.
struct Access
{
    QString password;
    int jet3CodePage = 0;
};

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

// The learner's library folder `name` ($XDG_DATA_HOME/lexivox/libraries/NAME),
// or nothing for a name that is not one plain folder name.
std::optional<QString> installedLibraryFolder(const QString &name)
{
    const bool plain =
        !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/') &&
        !name.contains(u'\\') &&
        std::none_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!plain || dataHome.isEmpty())
        return std::nullopt;
    return QDir(dataHome).filePath(QStringLiteral("lexivox/libraries/") + name);
}

int runBuild(const QCommandLineParser &parser, const QStringList &arguments, const Command &command, QTextStream &out,
             QTextStream &err)
{
    LibraryBuilder builder(arguments[0]);
    builder.setPassword(parser.isSet(QStringLiteral("password")) ? parser.value(QStringLiteral("password"))
                                                                 : kDefaultLibraryPassword);
    if (parser.isSet(QStringLiteral("encoding"))) {
        const QString name = parser.value(QStringLiteral("encoding"));
        const auto encoding = authoring::textEncodingFromName(name);
        if (!encoding)
            return usageError(err,
                              tr("unknown encoding %1; the encodings are %2").arg(name, authoring::textEncodingNames()),
                              &command);
        builder.setEncoding(encoding);
    }
    builder.setShrinkPictures(parser.isSet(QStringLiteral("shrink-pictures")));
    builder.setSpeakMissing(parser.isSet(QStringLiteral("speak-missing")));
    // One line that keeps being rewritten, for a person watching; nothing for a pipe or a log.
    auto *terminal = qobject_cast<QFile *>(err.device());
    QString shownProgress;
    if (terminal && isatty(terminal->handle())) {
        builder.setProgress([&err, &shownProgress](const QString &what, int done, int total) {
            const QString text = QStringLiteral("lexivox-library: %1 %2/%3").arg(what).arg(done).arg(total);
            if (text == shownProgress)
                return;
            shownProgress = text;
            err << '\r' << text << "\x1b[K" << Qt::flush;
        });
    }
    QString library;
    if (parser.isSet(QStringLiteral("install"))) {
        const QString name = parser.value(QStringLiteral("install"));
        const auto folder = installedLibraryFolder(name);
        if (!folder)
            return usageError(err, tr("--install takes a plain folder name, not %1").arg(name), &command);
        if (!QDir().mkpath(QFileInfo(*folder).absolutePath()))
            return failed(err, tr("cannot create %1").arg(QDir::toNativeSeparators(QFileInfo(*folder).absolutePath())));
        library = *folder;
    } else {
        library = arguments[1];
    }
    const auto error = builder.build(library);
    if (!shownProgress.isEmpty())
        err << "\r\x1b[K" << Qt::flush;
    const BuildSummary &summary = builder.summary();
    for (const QString &finding : summary.report.lines())
        err << finding << '\n';
    for (const QString &line : summary.finished)
        out << line << '\n';
    if (error)
        return failed(err, error->message);
    out << tr("Built %1: %2, %3, %4, %5, %6")
               .arg(QDir::toNativeSeparators(library))
               .arg(tr("%n book(s)", nullptr, summary.books), tr("%n unit(s)", nullptr, summary.units),
                    tr("%n word(s)", nullptr, summary.words), tr("%n picture(s)", nullptr, summary.pictures),
                    tr("%n recording(s)", nullptr, summary.recordings))
        << '\n'
        << (parser.isSet(QStringLiteral("verbose")) ? summary.wordListDetails : summary.wordList) << '\n';
    for (const QString &converted : summary.converted)
        out << tr("converted %1").arg(converted) << '\n';
    if (!summary.spoken.isEmpty())
        out << tr("spoken by espeak-ng (%1): %2")
                   .arg(summary.spoken.size())
                   .arg(summary.spoken.join(QLatin1String(", ")))
            << '\n';
    return kExitOk;
}

int runCheck(const QCommandLineParser &parser, const QString &folder, const Command &command, QTextStream &out,
             QTextStream &err)
{
    if (!QFileInfo(folder).isDir())
        return failed(err, tr("%1 is not a folder").arg(QDir::toNativeSeparators(folder)));
    authoring::CheckReport report;
    // A folder that an interrupted build or import left half replaced, or
    // without its database, is a library folder too.
    const authoring::ReplacementState replacement = authoring::inspectReplacement(folder);
    if (!scrambler::LibraryFiles(folder).findFile(layout::kDatabaseFileName).isEmpty() ||
        replacement.kind != authoring::ReplacementState::Kind::None || !replacement.earlierWork.isEmpty()) {
        out << tr("%1 is a library folder").arg(QDir::toNativeSeparators(folder)) << '\n';
        const Access access = accessFor(parser, folder);
        // A library's findings are shown in the order found, at most 30 of a
        // kind: of a kind found a million times, the first thousand are kept.
        report.keepAtMost(1000);
        authoring::checkLibraryFolder(folder, access.password, access.jet3CodePage, report);
    } else if (authoring::looksLikeSourceFolder(folder)) {
        out << tr("%1 is a source folder").arg(QDir::toNativeSeparators(folder)) << '\n';
        authoring::SourceOptions options;
        if (parser.isSet(QStringLiteral("encoding"))) {
            const QString name = parser.value(QStringLiteral("encoding"));
            options.encoding = authoring::textEncodingFromName(name);
            if (!options.encoding)
                return usageError(
                    err, tr("unknown encoding %1; the encodings are %2").arg(name, authoring::textEncodingNames()),
                    &command);
        }
        const authoring::SourceAnalysis analysis = authoring::analyseSource(folder, options);
        report = analysis.report;
        const QString &wordList =
            parser.isSet(QStringLiteral("verbose")) ? analysis.wordListDetails : analysis.wordList;
        if (!wordList.isEmpty())
            out << wordList << '\n';
    } else {
        return failed(
            err, tr("%1 is neither a library folder (no %2) nor a source folder (no %3)")
                     .arg(QDir::toNativeSeparators(folder), layout::kDatabaseFileName, authoring::kWordListFileName));
    }
    for (const QString &line : report.lines())
        out << line << '\n';
    out << report.summary() << '\n';
    return report.hasErrors() || report.hasWarnings() ? kExitFailed : kExitOk;
}

int runRepair(const QString &folder, QTextStream &out, QTextStream &err)
{
    QStringList changed;
    QStringList finished;
    const auto error = authoring::repairLibrary(folder, &changed, &finished);
    for (const QString &line : finished)
        out << line << '\n';
    if (error)
        return failed(err, error->message);
    if (changed.isEmpty() && finished.isEmpty())
        out << tr("Nothing to repair: every file of %1 is scrambled").arg(QDir::toNativeSeparators(folder)) << '\n';
    for (const QString &file : changed)
        out << tr("scrambled %1").arg(file) << '\n';
    return kExitOk;
}

std::optional<int> numberOption(const QCommandLineParser &parser, const QString &name, QString *wrong)
{
    if (!parser.isSet(name))
        return std::nullopt;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 1)
        *wrong = tr("--%1 needs a number from 1 on, not %2").arg(name, parser.value(name));
    return value;
}

int runSheet(const QCommandLineParser &parser, const QStringList &arguments, const Command &command, QTextStream &out,
             QTextStream &err)
{
    const Access access = accessFor(parser, arguments[0]);
    authoring::SheetOptions options;
    QString wrong;
    options.book = numberOption(parser, QStringLiteral("book"), &wrong).value_or(0);
    options.unit = numberOption(parser, QStringLiteral("unit"), &wrong).value_or(0);
    if (wrong.isEmpty() && options.unit && !options.book)
        wrong = tr("--unit needs --book");
    if (!wrong.isEmpty())
        return usageError(err, wrong, &command);
    authoring::CheckReport report;
    int pages = 0;
    const auto error = authoring::writeLibrarySheet(arguments[0], access.password, access.jet3CodePage, options,
                                                    arguments[1], report, &pages);
    for (const QString &line : report.lines())
        err << line << '\n';
    if (error)
        return failed(err, error->message);
    out << tr("wrote %1: %2 pages").arg(QDir::toNativeSeparators(arguments[1])).arg(pages) << '\n';
    return kExitOk;
}

int runExport(const QCommandLineParser &parser, const QStringList &arguments, const Command &command, QTextStream &out,
              QTextStream &err)
{
    const Access access = accessFor(parser, arguments[0]);
    authoring::ExportOptions options;
    options.password = access.password;
    options.jet3CodePage = access.jet3CodePage;
    QString wrong;
    options.book = numberOption(parser, QStringLiteral("book"), &wrong);
    options.unit = numberOption(parser, QStringLiteral("unit"), &wrong);
    options.fromUnit = numberOption(parser, QStringLiteral("from-unit"), &wrong);
    if (wrong.isEmpty() && (options.unit || options.fromUnit) && !options.book)
        wrong = tr("--unit and --from-unit need --book");
    if (wrong.isEmpty() && options.unit && options.fromUnit)
        wrong = tr("--unit and --from-unit exclude each other");
    if (!wrong.isEmpty())
        return usageError(err, wrong, &command);

    authoring::ExportSummary summary;
    const auto error = authoring::exportLibrary(arguments[0], arguments[1], options, &summary);
    for (const QString &line : summary.report.lines())
        err << line << '\n';
    if (error && error->kind == ErrorKind::BadArgument)
        return usageError(err, error->message, &command);
    if (error)
        return failed(err, error->message);
    out << tr("Exported %1 into %2: %3, %4, %5, %6, %7")
               .arg(QDir::toNativeSeparators(arguments[0]), QDir::toNativeSeparators(arguments[1]))
               .arg(tr("%n book(s)", nullptr, summary.books), tr("%n unit(s)", nullptr, summary.units),
                    tr("%n word(s)", nullptr, summary.words), tr("%n picture(s)", nullptr, summary.pictures),
                    tr("%n recording(s)", nullptr, summary.recordings))
        << '\n';
    return kExitOk;
}

int runImportDatabase(const QCommandLineParser &parser, const QStringList &arguments, QTextStream &out,
                      QTextStream &err)
{
    const Access access = accessFor(parser, arguments[0]);
    authoring::CheckReport report;
    QStringList changed;
    QStringList finished;
    const auto error = authoring::importDatabase(arguments[0], arguments[1], access.password, access.jet3CodePage,
                                                 report, &changed, &finished);
    for (const QString &line : report.lines())
        err << line << '\n';
    for (const QString &line : finished)
        out << line << '\n';
    if (error)
        return failed(err, error->message);
    for (const QString &file : changed)
        out << tr("wrote %1").arg(file) << '\n';
    return kExitOk;
}

} // namespace

int runLibraryTool(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // Where a library folder cannot be locked, stderr says what stands in.
    folder::InstanceLock::setFallbackNotice([&err](const folder::InstanceLock &lock) {
        const QString why = lock.fallbackReason();
        if (lock.kind() == folder::InstanceLock::Kind::LockFile)
            err << "lexivox-library: "
                << tr("the library folder cannot be locked (%1): the lock is taken on its file %2 instead")
                       .arg(why, folder::kFolderLockFileName)
                << '\n';
        else if (lock.kind() == folder::InstanceLock::Kind::RuntimeFile)
            err << "lexivox-library: "
                << tr("the library folder cannot be locked (%1): the lock file %2 holds only for this user on this "
                      "machine")
                       .arg(why, QDir::toNativeSeparators(lock.lockFilePath()))
                << '\n';
    });
    const auto noNotice = qScopeGuard([] { folder::InstanceLock::setFallbackNotice({}); });
    if (arguments.isEmpty())
        return usageError(err, tr("no command given"));

    const QString first = arguments.first();
    if (first.startsWith(u'-')) {
        QCommandLineParser parser;
        const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, tr("show the help"));
        const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, tr("show the version"));
        parser.addOption(help);
        parser.addOption(version);
        if (!parser.parse(QStringList{QStringLiteral("lexivox-library")} + arguments))
            return usageError(err, parser.errorText());
        if (parser.isSet(version)) {
            out << "lexivox-library " << QStringLiteral(LEXIVOX_VERSION) << '\n'
                << tr("Licence: GPL-3.0-or-later (the GNU General Public License, version 3 or later); there is no "
                      "warranty.")
                << '\n';
            return kExitOk;
        }
        if (parser.isSet(help)) {
            out << tr(kGeneralHelp);
            return kExitOk;
        }
        return usageError(err, tr("no command given"));
    }

    const Command *command = nullptr;
    for (const Command &c : commands()) {
        if (first == QLatin1String(c.name))
            command = &c;
    }
    if (!command)
        return usageError(err, tr("unknown command %1").arg(first));

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, tr("show the help"));
    parser.addOption(help);
    for (Option option : command->options)
        parser.addOption(optionFor(option));
    if (!parser.parse(QStringList{QStringLiteral("lexivox-library")} + arguments.mid(1)))
        return usageError(err, parser.errorText(), command);
    if (parser.isSet(help)) {
        out << tr(command->help);
        return kExitOk;
    }
    const QStringList positional = parser.positionalArguments();
    // build --install NAME names the library folder itself.
    const bool install = command->options.contains(Option::Install) && parser.isSet(QStringLiteral("install"));
    const qsizetype expected = command->arguments.size() - (install ? 1 : 0);
    if (positional.size() != expected)
        return usageError(err, tr("%1 takes %2 arguments, %3 given").arg(first).arg(expected).arg(positional.size()),
                          command);

    const QString name = first;
    // Half of two libraries is neither read nor written; check says what is
    // there, and build, repair and import-database finish it.
    const bool readsLibrary =
        name == QLatin1String("export") || name == QLatin1String("export-database") || name == QLatin1String("sheet");
    if (readsLibrary && layout::replacementUnfinished(positional[0]))
        return failed(err, tr("this library is being replaced; run lexivox-library repair"));
    if (name == QLatin1String("build"))
        return runBuild(parser, positional, *command, out, err);
    if (name == QLatin1String("check"))
        return runCheck(parser, positional[0], *command, out, err);
    if (name == QLatin1String("repair"))
        return runRepair(positional[0], out, err);
    if (name == QLatin1String("export"))
        return runExport(parser, positional, *command, out, err);
    if (name == QLatin1String("export-database")) {
        if (auto error = authoring::exportDatabase(positional[0], positional[1]))
            return failed(err, error->message);
        out << tr("wrote %1").arg(QDir::toNativeSeparators(positional[1])) << '\n';
        return kExitOk;
    }
    if (name == QLatin1String("sheet"))
        return runSheet(parser, positional, *command, out, err);
    if (name == QLatin1String("import-database"))
        return runImportDatabase(parser, positional, out, err);

    Access access = accessFor(parser, QFileInfo(positional[0]).absolutePath());
    if (parser.isSet(QStringLiteral("code-page"))) {
        bool ok = false;
        access.jet3CodePage = parser.value(QStringLiteral("code-page")).toInt(&ok);
        if (!ok || access.jet3CodePage <= 0)
            return usageError(
                err, tr("--code-page needs a code page number, not %1").arg(parser.value(QStringLiteral("code-page"))),
                command);
    }
    const bool verbose = parser.isSet(QStringLiteral("verbose"));
    QString reason;
    auto sayCodePage = [&] {
        if (verbose)
            err << "lexivox-library: " << QDir::toNativeSeparators(positional[0]) << ": " << reason << '\n';
    };
    if (name == QLatin1String("tables")) {
        std::vector<jet::DamagedTable> damaged;
        const auto tables = listUserTables(positional[0], access.password, access.jet3CodePage, &reason, &damaged);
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
    if (auto error = dumpTable(positional[0], positional[1], access.password, out, access.jet3CodePage,
                               verbose ? &reason : nullptr))
        return failed(err, error->message);
    sayCodePage();
    return kExitOk;
}

} // namespace lexivox::tools
