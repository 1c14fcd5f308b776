#include "tools/ToolCommands.h"
#include "tools/Translate.h"

#include "library/LibrarySchema.h"

#include <QCoreApplication>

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
%1 values the build does not write are reported as notes.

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
)");

const char *const kDumpHelp = QT_TRANSLATE_NOOP(
    "lexivox::tools", R"(Usage: lexivox-library dump FILE TABLE [--password P] [--code-page N] [--verbose]

Prints TABLE of the database FILE as tab-separated text: a header line of
column names, then the rows in the order the file holds them.

Fields: a backslash, tab, line feed and carriage return inside a value are
written \\ \t \n \r; NULL is an empty field; Yes/No values are true or false;
dates are ISO 8601 (2024-03-01T08:30:00); binary values are lower-case hex.
)");

// The end of the help of every command that reads a database file itself.
const char *const kDatabaseFileHelp =
    QT_TRANSLATE_NOOP("lexivox::tools", R"(FILE is read as it lies on disk: a scrambled file is made clear as it is read,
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

} // namespace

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
         {Option::Password, Option::Book, Option::Unit, Option::FromUnit},
         nullptr,
         {library::schema::kFeatureTable}},
        {"export-database", {QStringLiteral("LIBRARY_DIR"), QStringLiteral("FILE")}, kExportDatabaseHelp, {}},
        {"import-database",
         {QStringLiteral("LIBRARY_DIR"), QStringLiteral("FILE")},
         kImportDatabaseHelp,
         {Option::Password}},
        {"sheet",
         {QStringLiteral("LIBRARY_DIR"), QStringLiteral("OUT.pdf")},
         kSheetHelp,
         {Option::Password, Option::Book, Option::Unit}},
        {"tables",
         {QStringLiteral("FILE")},
         kTablesHelp,
         {Option::Password, Option::CodePage, Option::Verbose},
         kDatabaseFileHelp},
        {"dump",
         {QStringLiteral("FILE"), QStringLiteral("TABLE")},
         kDumpHelp,
         {Option::Password, Option::CodePage, Option::Verbose},
         kDatabaseFileHelp},
    };
    return list;
}

QString helpOf(const Command &command)
{
    QString help = tr(command.help);
    if (command.moreHelp != nullptr)
        help += u'\n' + tr(command.moreHelp);
    for (const QString &argument : command.helpArguments)
        help = help.arg(argument);
    return help;
}

const Command *findCommand(const QString &name)
{
    for (const Command &command : commands()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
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

QString generalHelp()
{
    return tr(kGeneralHelp);
}

} // namespace lexivox::tools
