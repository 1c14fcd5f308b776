#include "../jet/reader/Jet3Builder.h"
#include "jet/ConnectionString.h"
#include "jet/Recordset.h"
#include "scrambler/LibraryFiles.h"
#include "support/Checked.h"
#include "support/JetPatch.h"
#include "tools/LibraryBuilder.h"
#include "tools/TableDump.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

using namespace lexivox;
using namespace lexivox::tools;

namespace {

using Rows = QList<QStringList>;
using Files = QMap<QString, QByteArray>; // path relative to the folder -> content

// The length 10 is given because the literal holds a zero byte, at which the constructor without a
// length would stop. The filler brings the whole to 110 bytes.
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + QByteArray(100, 'j');
// Needs its length of 16 for the same reason: zero bytes stand in the middle of the literal.
const QByteArray kWave = QByteArray("RIFF\x64\x00\x00\x00WAVEfmt ", 16) + QByteArray(100, 'w');
const QByteArray kHeader = "book\tunit\tenglish\tchinese\n";

// QVERIFY2 returns from this function only, not from the test that called it. That is why the
// tests call it inside CHECKED; a bare call would let a test go on with half its files.
void writeFiles(const QString &folder, const Files &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = QDir(folder).filePath(it.key());
        // Keys such as "pictures/cat.jpg" name subfolders, which QFile does not create. mkpath
        // also succeeds when the folder is already there, so several files can share one.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Local to the loop body, so each file is flushed and closed before the next one is opened
        // and before the caller reads it back.
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        file.write(it.value());
    }
}

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// with content that is not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Works on its own copy, so the caller's bytes stay as they are. Only the first
// kScrambledHeadLength bytes are changed back; the rest is returned as found, which lets a
// comparison with the source also prove that the build left the tail alone.
QByteArray unscrambled(QByteArray bytes)
{
    // The smaller of the two lengths bounds the loop, so content shorter than the scrambled head
    // is treated whole and never indexed past its end.
    for (qsizetype i = 0; i < std::min<qsizetype>(bytes.size(), scrambler::kScrambledHeadLength); ++i)
        bytes[i] = char(scrambler::reverseBits(std::uint8_t(bytes[i])));
    return bytes;
}

// A source with two books whose words are interleaved, so numbering by first
// appearance and grouping by unit both show.
Files sampleSource()
{
    // The rows carry the cases the build test looks for: a blank line between words, spaces around
    // banana, a backslash in a Chinese text, and Cat and cat as two words of one unit. The files
    // add a picture whose name differs from its word in case, one that belongs to no word, and a
    // quoted caption ending in a space.
    return {
        {QStringLiteral("words.tsv"), kHeader + "Grade 3\tFruit\tapple\t苹果\n"
                                                "Grade 4\tAnimals\tCat\t猫\n"
                                                "\n"
                                                "Grade 3\tColours\tred\t红色\n"
                                                "Grade 3\tFruit\t banana \t香蕉\\蕉\n"
                                                "Grade 4\tAnimals\tcat\t小猫\n"},
        {QStringLiteral("library.ini"), "; the demo edition\n[library]\ncaption = \"Lexivox, demo \"\nlastBook=2\n"
                                        "lastUnit=1\n"},
        {QStringLiteral("pictures/APPLE.JPG"), kJpeg},
        {QStringLiteral("pictures/cat.jpg"), kJpeg + "cat"},
        {QStringLiteral("pictures/unused.jpg"), kJpeg},
        {QStringLiteral("recordings/ banana .wav"), kWave},
    };
}

// Every row of `table`, each value as text, read through the program's reader.
Rows readTable(const QString &connection, const QString &table)
{
    Rows rows;
    const auto recordset = jet::createRecordset();
    const auto error = recordset->open(table, connection);
    // An unreadable table gives no rows at all, not even the row of names, so the caller's
    // QCOMPARE fails; the warning puts the reason in the test log.
    if (error) {
        qWarning() << error->message;
        return rows;
    }
    QStringList names;
    for (const jet::ColumnInfo &column : recordset->columns())
        names.append(column.name);
    // The column names come first, so one comparison covers the table's layout and its content. A
    // table without records still gives this one row.
    rows.append(names);
    for (recordset->moveFirst(); !recordset->atEnd(); recordset->moveNext()) {
        QStringList row;
        // Values are fetched by column name, in the order of the names row. A null becomes an
        // empty string here and cannot be told from an empty text.
        for (const QString &name : names)
            row.append(recordset->value(name).value().toString());
        rows.append(row);
    }
    return rows;
}

// The names in a folder (hidden ones too), in code-unit order.
QStringList entriesOf(const QString &folder)
{
    // Hidden entries are listed so that a temporary file left behind under a dotted name would
    // fail the comparison too.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Code-unit order puts capitals before small letters, whatever the locale: "Pics" comes before
    // "dbEnglishword.mdb" and "Cat.jpg" before "apple.jpg". Expected lists have to be written in
    // that order.
    names.sort();
    return names;
}

// An absolute path fixed when the tests are compiled, so the program of this build tree is run and
// not one found through PATH.
QString toolPath()
{
    return QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox-library");
}

// The sample source written into `source` and built into `library`, its
// database locked with the password "s3cret".
void buildSampleLibrary(const QString &source, const QString &library)
{
    CHECKED(writeFiles(source, sampleSource()));
    LibraryBuilder builder(source);
    builder.setPassword(QStringLiteral("s3cret"));
    QVERIFY(!builder.build(library));
}

} // namespace

class TestLibraryTool : public QObject
{
    Q_OBJECT

private slots:
    void buildsReadableScrambledLibrary();
    void mediaFoldersInAnyLetterCase();
    void badSourceLeavesLibraryAlone_data();
    void badSourceLeavesLibraryAlone();
    void formatsFields_data();
    void formatsFields();
    void commandLine_data();
    void commandLine();
    void dumpsWithoutChangingTheFile();
    void tableCommandsRunApart_data();
    void tableCommandsRunApart();
    void refusesBrokenDatabases_data();
    void refusesBrokenDatabases();
    void aDamagedTableCostsThatTable();
    void jet3CodePage_data();
    void jet3CodePage();
    void buildInstallsIntoTheLearnersLibraries_data();
    void buildInstallsIntoTheLearnersLibraries();
};

void TestLibraryTool::buildsReadableScrambledLibrary()
{
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("source"));
    const QString library = root.filePath(QStringLiteral("bin"));
    CHECKED(writeFiles(source, sampleSource()));
    // A program folder holding an older library, spelled in other cases, and files of its own.
    CHECKED(writeFiles(library, {{QStringLiteral("lexivox"), "program"},
                                 {QStringLiteral("DBENGLISHWORD.MDB"), "old"},
                                 {QStringLiteral("pics/old.jpg"), kJpeg},
                                 {QStringLiteral("voice/old.wav"), kWave}}));

    LibraryBuilder builder(source);
    builder.setPassword(QStringLiteral("s3cret"));
    const auto error = builder.build(library);
    QVERIFY2(!error, error ? qPrintable(error->message) : "");
    QCOMPARE(builder.summary().words, 5);
    // The media here are no real pictures and recordings: warnings, which do not stop a build.
    QCOMPARE(builder.summary().report.count(authoring::Level::Error), 0);
    QVERIFY(builder.summary().report.lines().contains(
        QStringLiteral("note: pictures/unused.jpg: belongs to no word; the build leaves it out")));

    QDir folder(library);
    QCOMPARE(entriesOf(library),
             (QStringList{QStringLiteral("Pics"), QStringLiteral("dbEnglishword.mdb"), QStringLiteral("lexivox"),
                          QStringLiteral("lexivox.ini"), QStringLiteral("voice")}));
    QCOMPARE(readFile(folder.filePath(QStringLiteral("lexivox"))), QByteArray("program"));
    QCOMPARE(entriesOf(root.path()), (QStringList{QStringLiteral("bin"), QStringLiteral("source")}));
    QCOMPARE(entriesOf(folder.filePath(QStringLiteral("Pics"))),
             (QStringList{QStringLiteral("Cat.jpg"), QStringLiteral("apple.jpg")}));
    QCOMPARE(entriesOf(folder.filePath(QStringLiteral("voice"))), QStringList{QStringLiteral(" banana .wav")});

    // Every file at rest is scrambled, and unscrambles to its source.
    const QString database = folder.filePath(QStringLiteral("dbEnglishword.mdb"));
    QCOMPARE(scrambler::detectForm(database), scrambler::DetectedForm::Scrambled);
    const QList<std::pair<QString, QString>> media = {
        {QStringLiteral("Pics/apple.jpg"), QStringLiteral("pictures/APPLE.JPG")},
        {QStringLiteral("Pics/Cat.jpg"), QStringLiteral("pictures/cat.jpg")},
        {QStringLiteral("voice/ banana .wav"), QStringLiteral("recordings/ banana .wav")}};
    for (const auto &[built, original] : media) {
        QCOMPARE(scrambler::detectForm(folder.filePath(built)), scrambler::DetectedForm::Scrambled);
        QCOMPARE(unscrambled(readFile(folder.filePath(built))), readFile(QDir(source).filePath(original)));
    }
    QCOMPARE(QSettings(folder.filePath(QStringLiteral("lexivox.ini")), QSettings::IniFormat)
                 .value(QStringLiteral("library/password"))
                 .toString(),
             QStringLiteral("s3cret"));

    QTemporaryDir clearDir;
    const QString clear = clearDir.filePath(QStringLiteral("clear.mdb"));
    QVERIFY(QFile::copy(database, clear));
    QVERIFY(QFile::setPermissions(clear, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(scrambler::flipPath(clear, scrambler::Form::Clear).value().status, scrambler::FlipStatus::Flipped);
    const QString connection = jet::buildConnectionString(QStringLiteral("s3cret"), clear);

    const auto tables = jet::listTables(connection);
    QVERIFY(tables);
    QCOMPARE(tables.value(),
             (QStringList{QStringLiteral("FeatureTable"), QStringLiteral("BookTable"), QStringLiteral("UnitTable"),
                          QStringLiteral("Book1"), QStringLiteral("Book2")}));
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    QCOMPARE(readTable(connection, s("FeatureTable")),
             (Rows{{s("FeatureCaption"), s("BookNum"), s("LastBook"), s("LastUnit")},
                   {s("Lexivox, demo "), s("2"), s("2"), s("1")}}));
    QCOMPARE(readTable(connection, s("BookTable")),
             (Rows{{s("BookID"), s("BookName"), s("TotalUnit"), s("BookFeature")},
                   {s("1"), s("Grade 3"), s("2"), s("Book1")},
                   {s("2"), s("Grade 4"), s("1"), s("Book2")}}));
    QCOMPARE(readTable(connection, s("UnitTable")), (Rows{{s("UnitID"), s("BookID"), s("UnitCaption")},
                                                          {s("1"), s("1"), s("Fruit")},
                                                          {s("2"), s("1"), s("Colours")},
                                                          {s("3"), s("2"), s("Animals")}}));
    QCOMPARE(readTable(connection, s("Book1")), (Rows{{s("WordID"), s("UnitID"), s("English"), s("Chinese")},
                                                      {s("1"), s("1"), s("apple"), s("苹果")},
                                                      {s("2"), s("1"), s(" banana "), s("香蕉\\蕉")},
                                                      {s("3"), s("2"), s("red"), s("红色")}}));
    QCOMPARE(readTable(connection, s("Book2")), (Rows{{s("WordID"), s("UnitID"), s("English"), s("Chinese")},
                                                      {s("1"), s("1"), s("Cat"), s("猫")},
                                                      {s("2"), s("1"), s("cat"), s("小猫")}}));

    const auto wrong = jet::listTables(jet::buildConnectionString(QStringLiteral("other"), clear));
    QVERIFY(!wrong);
    QCOMPARE(wrong.error().kind, ErrorKind::WrongPassword);
}

// A source's Pictures/ and RECORDINGS/ are its media folders too.
void TestLibraryTool::mediaFoldersInAnyLetterCase()
{
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("source"));
    const QString library = root.filePath(QStringLiteral("library"));
    CHECKED(writeFiles(source, {{QStringLiteral("words.tsv"), kHeader + "A\tU\tapple\t苹果\n"},
                                {QStringLiteral("Pictures/apple.jpg"), kJpeg},
                                {QStringLiteral("RECORDINGS/apple.wav"), kWave}}));
    LibraryBuilder builder(source);
    const auto error = builder.build(library);
    QVERIFY2(!error, error ? qPrintable(error->message) : "");
    QCOMPARE(builder.summary().pictures, 1);
    QCOMPARE(builder.summary().recordings, 1);
    QCOMPARE(unscrambled(readFile(QDir(library).filePath(QStringLiteral("Pics/apple.jpg")))), kJpeg);
    QCOMPARE(unscrambled(readFile(QDir(library).filePath(QStringLiteral("voice/apple.wav")))), kWave);
}

void TestLibraryTool::badSourceLeavesLibraryAlone_data()
{
    QTest::addColumn<Files>("source");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");

    const QString pw = kDefaultLibraryPassword;
    const auto words = [](const QByteArray &body) { return Files{{QStringLiteral("words.tsv"), kHeader + body}}; };
    const auto with = [](Files files, const char *path, const QByteArray &bytes) {
        files.insert(QString::fromUtf8(path), bytes);
        return files;
    };
    const Files one = words("A\tU\tapple\t苹果\n");
    const auto many = [](int count, const char *pattern) {
        QByteArray body = kHeader;
        for (int i = 0; i < count; ++i)
            body += QByteArray(pattern).replace("%", QByteArray::number(i));
        return Files{{QStringLiteral("words.tsv"), body}};
    };

    // clang-format off
    QTest::newRow("no word list") << Files{{QStringLiteral("library.ini"), "[library]\n"}} << pw
                                  << QString::fromUtf8("there is no word list: neither words.tsv nor words.csv exists");
    QTest::newRow("wrong header")
        << Files{{QStringLiteral("words.tsv"), "book\tunit\tenglish\n"}} << pw
        << QString::fromUtf8("error: words.tsv line 1: the header has no chinese column (add a column named chinese, "
                             "中文, 释义, 意思 or 中文意思)");
    QTest::newRow("comma header")
        << Files{{QStringLiteral("words.tsv"), "book,unit,english,chinese,x\n"}} << pw
        << QString::fromUtf8("error: words.tsv line 1: line 1 has 5 fields separated by commas; expected book, unit, "
                             "english, chinese separated by tabs");
    QTest::newRow("missing column") << words("A\tU\tapple\t苹果\nA\tU\tpear\n") << pw
                                    << QString::fromUtf8("error: words.tsv line 3: the line has 3 fields separated by "
                                                         "tabs; expected 4 separated by tabs");
    QTest::newRow("extra column") << words("A\tU\tapple\t苹果\tx\n") << pw
                                  << QString::fromUtf8("error: words.tsv line 2: the line has 5 fields");
    QTest::newRow("bad line, with media being converted")
        << with(with(words("A\tU\tapple\t苹果\tx\n"), "pictures/apple.jpg", kJpeg), "recordings/apple.wav", kWave) << pw
        << QString::fromUtf8("error: words.tsv line 2: the line has 5 fields");
    QTest::newRow("long text") << words("A\tU\tapple\t" + QByteArray(256, 'x') + "\n") << pw
                               << QString::fromUtf8("error: words.tsv line 2: the Chinese text is 256 characters long; "
                                                    "at most 255 fit");
    QTest::newRow("beyond the BMP") << words("A\tU\tapple\t\xF0\x9F\x8D\x8E\n") << pw
                                    << QString::fromUtf8(
                                           "error: words.tsv line 2: the Chinese text holds a character beyond U+FFFF");
    QTest::newRow("not UTF-8")
        << words("A\tU\tapple\t苹果\nA\tU\tpear\t\xC0\xAF\n") << pw
        << QString::fromUtf8("error: words.tsv line 3: the text is not valid UTF-8 and does not look like GBK");
    QTest::newRow("no words") << words("\n") << pw
                              << QString::fromUtf8("error: words.tsv: no words after the header line");
    QTest::newRow("too many books") << many(32768, "B%\tU\tw\tc\n") << pw
                                    << QString::fromUtf8("error: words.tsv line 32769: more than 32767 books");
    QTest::newRow("too many units") << many(32768, "B\tU%\tw\tc\n") << pw
                                    << QString::fromUtf8("error: words.tsv line 32769: more than 32767 units");
    QTest::newRow("too many words") << many(32768, "B\tU\tw%\tc\n") << pw
                                    << QString::fromUtf8(
                                           "error: words.tsv line 32769: book \"B\" has more than 32767 words");
    QTest::newRow("last book beyond") << with(one, "library.ini", "[library]\nlastBook=2\n") << pw
                                      << QString::fromUtf8(
                                             "error: library.ini line 2: lastBook=2 names no book; words.tsv has 1");
    QTest::newRow("last unit beyond")
        << with(one, "library.ini", "[library]\n\nlastUnit=3\n") << pw
        << QString::fromUtf8("error: library.ini line 3: lastUnit=3 names no unit of book 1 \"A\", which has 1");
    QTest::newRow("last unit not a number")
        << with(one, "library.ini", "[library]\nlastUnit=one\n") << pw
        << QString::fromUtf8("error: library.ini line 2: lastUnit is \"one\"; expected a whole number from 1 on");
    QTest::newRow("unknown key") << with(one, "library.ini", "[library]\nlastbok=1\n") << pw
                                 << QString::fromUtf8("error: library.ini line 2: found the key \"lastbok\"");
    QTest::newRow("long caption") << with(one, "library.ini", "[library]\ncaption=" + QByteArray(300, 'c') + "\n") << pw
                                  << QString::fromUtf8("error: library.ini line 2: the caption is 300 characters long");
    QTest::newRow("english and chinese swapped")
        << with(with(words("A\tU\t红色\tred\nA\tU\t蓝色\tblue\n"), "pictures/red.jpg", kJpeg), "recordings/red.wav",
                kWave)
        << pw
        << QString::fromUtf8("error: words.tsv line 1: the english column holds Chinese text: line 2 \"红色\", line 3 "
                             "\"蓝色\"; are the columns swapped?");
    QTest::newRow("long password") << one << QString(21, u'p')
                                   << QString::fromUtf8("the password is longer than 20 characters");
    // clang-format on
}

void TestLibraryTool::badSourceLeavesLibraryAlone()
{
    QFETCH(Files, source);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QTemporaryDir root;
    const QString sourceFolder = root.filePath(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(sourceFolder));
    CHECKED(writeFiles(sourceFolder, source));
    const QString library = root.filePath(QStringLiteral("library"));
    CHECKED(writeFiles(library, {{QStringLiteral("dbEnglishword.mdb"), "previous"}}));

    LibraryBuilder builder(sourceFolder);
    builder.setPassword(password);
    const auto error = builder.build(library);
    QVERIFY(error);
    QCOMPARE(error->kind, ToolErrorKind::BadSource);
    const QString said = error->message + u'\n' + builder.summary().report.lines().join(u'\n');
    QVERIFY2(said.contains(message), qPrintable(said));
    QVERIFY(!error->message.contains(password));
    QCOMPARE(entriesOf(library), QStringList{QStringLiteral("dbEnglishword.mdb")});
    QCOMPARE(readFile(QDir(library).filePath(QStringLiteral("dbEnglishword.mdb"))), QByteArray("previous"));
    QCOMPARE(entriesOf(root.path()), (QStringList{QStringLiteral("library"), QStringLiteral("source")}));
}

// The column kind decides the form, not the type held in the variant: a qint64 of 1 is printed as
// "true" for a Boolean column, while an Integer column prints its digits.
void TestLibraryTool::formatsFields_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<jet::ColumnKind>("kind");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("escapes") << QVariant(QStringLiteral("a\\b\tc\nd\re")) << jet::ColumnKind::Text
                             << QStringLiteral("a\\\\b\\tc\\nd\\re");
    // A backslash followed by the letter n comes out with the backslash doubled, while a real line
    // break becomes a single backslash and n. Without the doubling the two could not be told apart
    // in a dump.
    QTest::newRow("escape sequence kept apart")
        << QVariant(QStringLiteral("\\n")) << jet::ColumnKind::Memo << QStringLiteral("\\\\n");
    QTest::newRow("unicode") << QVariant(QStringLiteral("苹果")) << jet::ColumnKind::Text << QStringLiteral("苹果");
    // Null and empty text both give an empty field, so a dump does not show which of them the
    // database held.
    QTest::newRow("null") << QVariant() << jet::ColumnKind::Text << QString();
    QTest::newRow("empty text") << QVariant(QStringLiteral("")) << jet::ColumnKind::Text << QString();
    QTest::newRow("negative integer") << QVariant(qint64(-32768)) << jet::ColumnKind::Integer
                                      << QStringLiteral("-32768");
    QTest::newRow("true") << QVariant(qint64(1)) << jet::ColumnKind::Boolean << QStringLiteral("true");
    QTest::newRow("false") << QVariant(qint64(0)) << jet::ColumnKind::Boolean << QStringLiteral("false");
    QTest::newRow("double") << QVariant(0.1) << jet::ColumnKind::Double << QStringLiteral("0.1");
    QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 30, 5))) << jet::ColumnKind::DateTime
                          << QStringLiteral("2024-03-01T08:30:05");
    // The length is given because the first byte is zero. The bytes come out as two small hex
    // digits each, with nothing between them.
    QTest::newRow("binary") << QVariant(QByteArray("\x00\xAB\x7F", 3)) << jet::ColumnKind::Binary
                            << QStringLiteral("00ab7f");
    QTest::newRow("currency") << QVariant(QStringLiteral("12.3400")) << jet::ColumnKind::Currency
                              << QStringLiteral("12.3400");
    // clang-format on
}

void TestLibraryTool::formatsFields()
{
    QFETCH(QVariant, value);
    QFETCH(jet::ColumnKind, kind);
    QFETCH(QString, expected);
    QCOMPARE(formatValue(value, kind), expected);
}

void TestLibraryTool::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // %L stands for the library folder, %S for the source
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");

    const auto args = [](const char *line) { return QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts); };
    // clang-format off
    QTest::newRow("help") << args("--help") << 0 << QString::fromUtf8("Usage: lexivox-library COMMAND")
                          << QString::fromUtf8("");
    QTest::newRow("build help") << args("build --help") << 0
                                << QString::fromUtf8("book<TAB>unit<TAB>english<TAB>chinese") << QString::fromUtf8("");
    QTest::newRow("dump help") << args("dump --help") << 0 << QString::fromUtf8("\\\\ \\t \\n \\r")
                               << QString::fromUtf8("");
    QTest::newRow("tables help") << args("tables --help") << 0
                                 << QString::fromUtf8("what is damaged and where.\n\nFILE is read as it lies on disk")
                                 << QString::fromUtf8("");
    QTest::newRow("export help") << args("export --help") << 0
                                 << QString::fromUtf8("and\nFeatureTable values the build does not write")
                                 << QString::fromUtf8("");
    QTest::newRow("nothing") << args("") << 2 << QString::fromUtf8("") << QString::fromUtf8("no command given");
    QTest::newRow("unknown command") << args("frob") << 2 << QString::fromUtf8("")
                                     << QString::fromUtf8("unknown command frob");
    QTest::newRow("unknown option")
        << args("build %S %L --colour") << 2 << QString::fromUtf8("")
        << QString::fromUtf8("Unknown option 'colour'.\nUsage: lexivox-library build SOURCE_DIR LIBRARY_DIR\n");
    QTest::newRow("too few arguments") << args("dump %L/dbEnglishword.mdb") << 2 << QString::fromUtf8("")
                                       << QString::fromUtf8("dump takes 2 arguments, 1 given");
    QTest::newRow("password without value")
        << args("tables %L/dbEnglishword.mdb --password") << 2 << QString::fromUtf8("")
        << QString::fromUtf8("Missing value after '--password'.");
    QTest::newRow("bad source") << args("build %L %L") << 1 << QString::fromUtf8("")
                                << QString::fromUtf8("there is no word list: neither words.tsv nor words.csv exists");
    QTest::newRow("missing file") << args("tables %S/none.mdb") << 1 << QString::fromUtf8("")
                                  << QString::fromUtf8("none.mdb does not exist");
    QTest::newRow("tables") << args("tables %L/dbEnglishword.mdb --password s3cret") << 0
                            << QString::fromUtf8("FeatureTable\nBookTable\nUnitTable\nBook1\n")
                            << QString::fromUtf8("");
    QTest::newRow("password from lexivox.ini")
        << args("tables %L/dbEnglishword.mdb") << 0 << QString::fromUtf8("FeatureTable\n") << QString::fromUtf8("");
    QTest::newRow("version") << args("--version") << 0
                             << QString::fromUtf8("lexivox-library 0.1.0\nLicence: GPL-3.0-or-later (")
                             << QString::fromUtf8("");
    QTest::newRow("check help") << args("check --help") << 0 << QString::fromUtf8("note     normal but worth knowing")
                                << QString::fromUtf8("");
    QTest::newRow("password with equals") << args("tables %L/dbEnglishword.mdb --password=s3cret") << 0
                                          << QString::fromUtf8("FeatureTable\n") << QString::fromUtf8("");
    QTest::newRow("wrong password") << args("tables %L/dbEnglishword.mdb --password other") << 1
                                    << QString::fromUtf8("") << QString::fromUtf8("dbEnglishword.mdb");
    QTest::newRow("no such table") << args("dump %L/dbEnglishword.mdb Nothing --password s3cret") << 1
                                   << QString::fromUtf8("") << QString::fromUtf8("Nothing");
    QTest::newRow("dump")
        << args("dump %L/dbEnglishword.mdb Book1 --password s3cret") << 0
        << QString::fromUtf8(
               "WordID\tUnitID\tEnglish\tChinese\n1\t1\tapple\t苹果\n2\t1\t banana \t香蕉\\\\蕉\n3\t2\tred\t红色\n")
        << QString::fromUtf8("");
    // clang-format on
}

void TestLibraryTool::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);

    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("source"));
    const QString library = root.filePath(QStringLiteral("library"));
    CHECKED(buildSampleLibrary(source, library));
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%L"), library).replace(QStringLiteral("%S"), source);

    QProcess tool;
    tool.start(toolPath(), arguments);
    QVERIFY2(tool.waitForFinished(60000), qPrintable(tool.errorString()));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), status);
    QVERIFY2(out.contains(stdoutHas), qPrintable(out));
    QVERIFY2(err.contains(stderrHas), qPrintable(err));
    QCOMPARE(status == 0, err.isEmpty());
    QVERIFY(!out.contains(QStringLiteral("s3cret")) && !err.contains(QStringLiteral("s3cret")));
}

void TestLibraryTool::dumpsWithoutChangingTheFile()
{
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("source"));
    const QString library = root.filePath(QStringLiteral("library"));
    CHECKED(writeFiles(source, sampleSource()));
    LibraryBuilder builder(source);
    builder.setPassword(QString()); // a library without a database password
    QVERIFY(!builder.build(library));
    const QString database = QDir(library).filePath(QStringLiteral("dbEnglishword.mdb"));
    const QByteArray before = readFile(database);

    QProcess tool;
    tool.start(toolPath(), {QStringLiteral("dump"), database, QStringLiteral("FeatureTable")});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()),
             QStringLiteral("FeatureCaption\tBookNum\tLastBook\tLastUnit\nLexivox, demo \t2\t2\t1\n"));
    QCOMPARE(readFile(database), before);

    // A scrambled database is made clear in memory, never in a temporary
    // file that a killed run would leave behind: dump and tables work where
    // no temporary file can be made (TMPDIR naming a file), and change nothing there.
    const QString noTemporaryFolder = root.filePath(QStringLiteral("not-a-folder"));
    CHECKED(writeFiles(root.path(), {{QStringLiteral("not-a-folder"), "x"}}));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), noTemporaryFolder);
    const QList<std::pair<QStringList, QByteArray>> readers = {
        {{QStringLiteral("tables"), database}, "Book1\nBook2\n"},
        {{QStringLiteral("dump"), database, QStringLiteral("Book2")}, "\tCat\t"}};
    for (const auto &[arguments, outputHas] : readers) {
        QProcess reader;
        reader.setProcessEnvironment(environment);
        reader.start(toolPath(), arguments);
        QVERIFY(reader.waitForFinished(60000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        QVERIFY(reader.readAllStandardOutput().contains(outputHas));
    }
    QCOMPARE(readFile(noTemporaryFolder), QByteArray("x"));

    // The same file in its clear form is read directly.
    QVERIFY(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(scrambler::flipPath(database, scrambler::Form::Clear).value().status, scrambler::FlipStatus::Flipped);
    const auto listed = listUserTables(database, QString());
    QVERIFY(listed);
    QCOMPARE(listed.value(),
             (QStringList{QStringLiteral("FeatureTable"), QStringLiteral("BookTable"), QStringLiteral("UnitTable"),
                          QStringLiteral("Book1"), QStringLiteral("Book2")}));

    // More than a Jet file can hold is refused before it is read (3 GB, sparse).
    QVERIFY(QFile::resize(database, qint64(3) << 30));
    QProcess tool3;
    tool3.start(toolPath(), {QStringLiteral("tables"), database});
    QVERIFY(tool3.waitForFinished(60000));
    QCOMPARE(tool3.exitCode(), 1);
    QVERIFY(tool3.readAllStandardError().contains("more than the 2 GB a Jet database can hold"));
}

// tables and dump run as lexivox-dump beside the tool: with its arguments,
// giving what the tool itself gives (a copy of the tool alone in a folder
// runs them itself).
void TestLibraryTool::tableCommandsRunApart_data()
{
    QTest::addColumn<QStringList>("arguments"); // %L stands for the library folder

    const auto args = [](const char *line) { return QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts); };
    QTest::newRow("dump") << args("dump %L/dbEnglishword.mdb Book1 --password s3cret");
    QTest::newRow("dump, password from lexivox.ini") << args("dump %L/dbEnglishword.mdb Book2 --verbose");
    QTest::newRow("tables") << args("tables %L/dbEnglishword.mdb --password=s3cret");
    QTest::newRow("dump help") << args("dump --help");
    QTest::newRow("too few arguments") << args("dump %L/dbEnglishword.mdb");
    QTest::newRow("unknown option") << args("tables %L/dbEnglishword.mdb --colour");
    QTest::newRow("bad code page") << args("tables %L/dbEnglishword.mdb --code-page x");
    QTest::newRow("wrong password") << args("tables %L/dbEnglishword.mdb --password other");
    QTest::newRow("no such table") << args("dump %L/dbEnglishword.mdb Nothing --password s3cret");
    QTest::newRow("missing file") << args("dump %L/none.mdb Book1");
}

void TestLibraryTool::tableCommandsRunApart()
{
    QFETCH(QStringList, arguments);

    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("source"));
    const QString library = root.filePath(QStringLiteral("library"));
    CHECKED(buildSampleLibrary(source, library));
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%L"), library);
    QVERIFY(QFileInfo(QFileInfo(toolPath()).dir().filePath(QStringLiteral("lexivox-dump"))).isExecutable());

    // A stand-in beside a copy of the tool shows what the tool runs.
    const QString apart = root.filePath(QStringLiteral("apart"));
    const QString alone = root.filePath(QStringLiteral("alone"));
    for (const QString &folder : {apart, alone}) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(toolPath(), QDir(folder).filePath(QStringLiteral("lexivox-library"))));
    }
    const QString standIn = QDir(apart).filePath(QStringLiteral("lexivox-dump"));
    CHECKED(writeFiles(apart, {{QStringLiteral("lexivox-dump"), "#!/bin/sh\nprintf '[%s]' \"$@\"\nexit 7\n"}}));
    QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const auto run = [](const QString &program, const QStringList &arguments) {
        QProcess tool;
        tool.start(program, arguments);
        if (!tool.waitForFinished(60000))
            return QStringList{tool.errorString()};
        return QStringList{QString::number(tool.exitCode()), QString::fromUtf8(tool.readAllStandardOutput()),
                           QString::fromUtf8(tool.readAllStandardError())};
    };
    QString passed;
    for (const QString &argument : arguments)
        passed += u'[' + argument + u']';
    QCOMPARE(run(QDir(apart).filePath(QStringLiteral("lexivox-library")), arguments),
             (QStringList{QStringLiteral("7"), passed, QString()}));
    // The other commands are the tool's own.
    QCOMPARE(run(QDir(apart).filePath(QStringLiteral("lexivox-library")), {QStringLiteral("--version")}).value(0),
             QStringLiteral("0"));

    const QStringList itself = run(QDir(alone).filePath(QStringLiteral("lexivox-library")), arguments);
    QCOMPARE(itself.size(), 3);
    QCOMPARE(run(toolPath(), arguments), itself);
}

void TestLibraryTool::aDamagedTableCostsThatTable()
{
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("source"));
    const QString library = root.filePath(QStringLiteral("library"));
    CHECKED(writeFiles(source, sampleSource()));
    LibraryBuilder builder(source);
    QVERIFY(!builder.build(library));
    const QString database = QDir(library).filePath(QStringLiteral("dbEnglishword.mdb"));
    QFile file(database);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll(); // scrambled at rest: only its head differs from the clear file
    file.close();
    QCOMPARE(lexivox::testsupport::damageTableDefinition(bytes, QStringLiteral("Book2")), std::nullopt);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    struct Run
    {
        QStringList arguments;
        int status;
        QString out;
        QString errHas; // empty: nothing on stderr
    };
    // clang-format off
    const QList<Run> runs{
        {{QStringLiteral("tables"), database}, 0,
         QStringLiteral("FeatureTable\nBookTable\nUnitTable\nBook1\nBook2\n"), QStringLiteral("table Book2: page ")},
        {{QStringLiteral("dump"), database, QStringLiteral("Book2")}, 1, QString(),
         QStringLiteral("table Book2: page ")},
        {{QStringLiteral("dump"), database, QStringLiteral("BookTable")}, 0, QString(), QString()},
    };
    // clang-format on
    for (const Run &run : runs) {
        QProcess tool;
        tool.start(toolPath(), run.arguments);
        QVERIFY2(tool.waitForFinished(60000), qPrintable(tool.errorString()));
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitCode(), run.status);
        if (run.errHas.isEmpty()) {
            QCOMPARE(err, QString());
            QVERIFY(out.startsWith(QStringLiteral("BookID\tBookName")));
        } else {
            QVERIFY2(err.contains(run.errHas) && err.contains(QStringLiteral("not a table definition")),
                     qPrintable(err));
            QCOMPARE(err.count(u'\n'), 1);
            QCOMPARE(out, run.out);
        }
    }
}

void TestLibraryTool::refusesBrokenDatabases_data()
{
    QTest::addColumn<qsizetype>("offset"); // the byte changed; -1: the file cut to `value` bytes instead
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("stderrHas");

    // Page 2, offset 55: the row of the catalog's page list, once followed by
    // libmdb into a null map (exit 139).
    for (const int row : {0x40, 0x7F, 0x80, 0xFF})
        QTest::addRow("catalog map row %02X", row) << qsizetype(0x2037) << row << QStringLiteral("is damaged");
    // clang-format off
    QTest::newRow("cut after page 3") << qsizetype(-1) << 4 * 4096 << QStringLiteral("cut short");
    // A wrong size is said with what it should be.
    QTest::newRow("cut inside a page") << qsizetype(-1) << 4 * 4096 + 100
                                       << QStringLiteral("it is 16484 bytes long, but a Jet 4 file is a whole number "
                                                         "of pages of 4096 bytes (here 16384 or 20480 bytes)");
    QTest::newRow("two pages") << qsizetype(-1) << 2 * 4096
                               << QStringLiteral("it is 8192 bytes long, shorter than the 12288 bytes");
    QTest::newRow("cut inside the header") << qsizetype(-1) << 100 << QStringLiteral("not a Jet database");
    // clang-format on
}

void TestLibraryTool::refusesBrokenDatabases()
{
    QFETCH(qsizetype, offset);
    QFETCH(int, value);
    QFETCH(QString, stderrHas);

    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("source"));
    const QString library = root.filePath(QStringLiteral("library"));
    CHECKED(buildSampleLibrary(source, library));
    const QString database = QDir(library).filePath(QStringLiteral("dbEnglishword.mdb"));
    QFile file(database);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll(); // scrambled at rest: only its head differs from the clear file
    file.close();
    if (offset >= 0)
        bytes[offset] = char(value);
    else
        bytes.truncate(value);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    for (const QStringList &command : {QStringList{QStringLiteral("tables"), database},
                                       QStringList{QStringLiteral("dump"), database, QStringLiteral("Book1")}}) {
        QProcess tool;
        tool.start(toolPath(), command + QStringList{QStringLiteral("--password"), QStringLiteral("s3cret")});
        QVERIFY2(tool.waitForFinished(60000), qPrintable(tool.errorString()));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(err.contains(stderrHas), qPrintable(err));
        QCOMPARE(err.count(u'\n'), 1); // one message, nothing of a library's own
        QCOMPARE(tool.readAllStandardOutput(), QByteArray());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes); // the file as it was
        file.close();
    }
}

void TestLibraryTool::jet3CodePage_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("settings"); // lexivox.ini beside the file
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");

    // One Chinese word in a file whose header says 1252 is too little to
    // outvote the header: the setting or --code-page decides.
    const QByteArray noSettings;
    const QByteArray gbk("[library]\ncodePage=936\n");
    // clang-format off
    QTest::newRow("decided from the file") << QStringList{} << noSettings << 0 << QStringLiteral("x") << QString();
    QTest::newRow("--code-page") << QStringList{QStringLiteral("--code-page"), QStringLiteral("936")} << noSettings
                                 << 0 << QStringLiteral("表") << QString();
    QTest::newRow("library/codePage") << QStringList{} << gbk << 0 << QStringLiteral("表") << QString();
    QTest::newRow("--code-page over the setting")
        << QStringList{QStringLiteral("--code-page"), QStringLiteral("1252")} << gbk << 0 << QStringLiteral("x")
        << QString();
    QTest::newRow("--verbose") << QStringList{QStringLiteral("--verbose")} << noSettings << 0 << QStringLiteral("x")
                               << QStringLiteral("code page 1252 (the header says 1252; GB2312 pairs in its text: 1, 0 of them");
    QTest::newRow("--verbose, forced") << QStringList{QStringLiteral("--verbose"), QStringLiteral("--code-page"),
                                                      QStringLiteral("936")}
                                       << noSettings << 0 << QStringLiteral("表")
                                       << QStringLiteral("code page 936, as the setting says");
    QTest::newRow("no number") << QStringList{QStringLiteral("--code-page"), QStringLiteral("GBK")} << noSettings
                               << 2 << QString() << QStringLiteral("--code-page needs a code page number, not GBK");
    // clang-format on
}

void TestLibraryTool::jet3CodePage()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, settings);
    QFETCH(int, status);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);

    using namespace lexivox::jet::test;
    QTemporaryDir root;
    const QString database = root.filePath(QStringLiteral("old.mdb"));
    // One table with one Long column A and a single row holding 7, so a dump is exactly "A", a
    // line break, "7" and a line break.
    Jet3Table table{QStringLiteral("表"), {{QStringLiteral("A"), Jet3Long}}, {{7}}};
    QFile file(database);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(buildJet3(Jet3File{QString(), 1252, "GBK", {table}}));
    file.close();
    // The settings file is closed at the end of this block, so its content is on disk before the
    // program starts.
    if (!settings.isEmpty()) {
        QFile ini(root.filePath(QStringLiteral("lexivox.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(settings);
    }
    for (const QString &command : {QStringLiteral("tables"), QStringLiteral("dump")}) {
        QStringList arguments{command, database};
        // dump has to be given the name as the program will read it. In a UTF-16 literal the two
        // escapes are the characters U+00B1 and U+00ED, which is what the bytes B1 ED mean in
        // 1252.
        if (command == QLatin1String("dump"))
            arguments.append(stdoutHas == QLatin1String("x") ? QStringLiteral("\xb1\xed") : QStringLiteral("表"));
        QProcess tool;
        tool.start(toolPath(), arguments + options);
        QVERIFY2(tool.waitForFinished(60000), qPrintable(tool.errorString()));
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitCode(), status);
        QVERIFY2(err.contains(stderrHas), qPrintable(err));
        // When the options are refused there is no table output to compare, but the status and the
        // message have been checked for this command already.
        if (status != 0)
            continue;
        // Read in 1252 the name's two bytes B1 ED are two Latin letters, not 表;
        // dump finds the table by the name as read.
        if (command == QLatin1String("dump"))
            QCOMPARE(out, QStringLiteral("A\n7\n"));
        else if (stdoutHas == QLatin1String("x"))
            QCOMPARE(out, QStringLiteral("\u00b1\u00ed\n"));
        else
            QCOMPARE(out, stdoutHas + u'\n');
        // Anything on stderr that the row did not ask for fails the test, even when the command
        // succeeded.
        QCOMPARE(err.isEmpty(), stderrHas.isEmpty());
    }
}

void TestLibraryTool::buildInstallsIntoTheLearnersLibraries_data()
{
    QTest::addColumn<QStringList>("arguments"); // after "build SOURCE"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("installed"); // under $XDG_DATA_HOME/lexivox/libraries, or empty
    QTest::addColumn<QString>("stderrHas");
    const auto list = [](const char *text) { return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts); };
    // clang-format off
    QTest::newRow("a name")             << list("--install spring")       << 0 << QStringLiteral("spring") << QString();
    QTest::newRow("a Chinese name")     << list("--install 春季")          << 0 << QStringLiteral("春季")   << QString();
    QTest::newRow("a path")             << list("--install ../spring")    << 2 << QString() << QStringLiteral("--install takes a plain folder name, not ../spring");
    QTest::newRow("dot dot")            << list("--install ..")           << 2 << QString() << QStringLiteral("plain folder name");
    QTest::newRow("and a library too")  << list("--install spring other") << 2 << QString() << QStringLiteral("build takes 1 arguments, 2 given");
    // clang-format on
}

void TestLibraryTool::buildInstallsIntoTheLearnersLibraries()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, installed);
    QFETCH(QString, stderrHas);
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("source"));
    const QString data = root.filePath(QStringLiteral("data"));
    CHECKED(writeFiles(source, sampleSource()));

    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    tool.setProcessEnvironment(environment);
    tool.setWorkingDirectory(root.path());
    tool.start(toolPath(), QStringList{QStringLiteral("build"), source} + arguments);
    QVERIFY2(tool.waitForFinished(60000), qPrintable(tool.errorString()));
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QCOMPARE(tool.exitCode(), status);
    QVERIFY2(err.contains(stderrHas), qPrintable(err));
    if (installed.isEmpty()) {
        // Nothing built anywhere: not under the data folder, not beside it.
        QVERIFY(!QFileInfo::exists(data));
        QCOMPARE(entriesOf(root.path()), QStringList{QStringLiteral("source")});
        return;
    }
    const QString library = data + QStringLiteral("/lexivox/libraries/") + installed;
    QCOMPARE(entriesOf(data + QStringLiteral("/lexivox/libraries")), QStringList{installed});
    QVERIFY(QFileInfo(library + QStringLiteral("/dbEnglishword.mdb")).isFile());
    QVERIFY(QFileInfo(library + QStringLiteral("/lexivox.ini")).isFile());
}

// Creates no GUI application object, so the tests run on a machine without a display. The moc
// output is included after it because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestLibraryTool)
#include "tst_LibraryTool.moc"
