// Libraries turned back into source folders and built again, compared field by
// field and byte by byte with what they came from; the database out to Access
// and back; repair after the program was killed.
#include "authoring/CheckLibrary.h"
#include "authoring/CheckMedia.h"
#include "authoring/DatabaseTransfer.h"
#include "authoring/Export.h"
#include "authoring/Repair.h"
#include "core/LibraryLayout.h"
#include "folder/InstanceLock.h"
#include "scrambler/LibraryFiles.h"
#include "tools/LibraryBuilder.h"

#include "jet/reader/Jet3Builder.h"
#include "support/LibraryFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace lexivox;
using namespace lexivox::authoring;
using testsupport::LibraryFixture;

namespace {

// Decodes the literal as UTF-8, so the Chinese texts below come out right only while the compiler
// keeps string literals in UTF-8.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Rebuilt libraries are read with it, and so are the fixtures that set no password of their own;
// withoutPassword is the test that reads its original with an empty one.
const QString kPassword = QStringLiteral("kermivant");
// Milliseconds, as the QProcess waits and the QTRY macro take them. It is an upper limit, not a
// delay: a wait ends as soon as its condition holds.
constexpr int kWait = 30000;

// A library as the program sees it, with each word's media bytes (clear).
struct Seen
{
    LibraryContent content;
    QStringList media; // per word with media: "english: picture <hex sha1>, recording <hex sha1>"
    // Findings of level Error only, as "where message". Warnings and notes are dropped, so an
    // empty list does not mean an empty report.
    QStringList errors;
};

// A missing file reaches this as empty bytes, so it and a file that reads as empty both give
// "none".
QString digest(const QByteArray &bytes)
{
    return bytes.isEmpty() ? s("none")
                           : QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

Seen seen(const QString &folder, const QString &password)
{
    Seen result;
    CheckReport report;
    const LibraryReading reading = readLibrary(folder, password, 0, report);
    for (const Finding &finding : report.findings()) {
        if (finding.level == Level::Error)
            result.errors.append(finding.where + u' ' + finding.message);
    }
    result.content = reading.content;
    const scrambler::LibraryFiles files(folder);
    for (ContentBook &book : result.content.books) {
        for (ContentUnit &unit : book.units) {
            for (ContentWord &word : unit.words) {
                word.where.clear(); // places differ between the two readings only in wording
                if (word.english.isEmpty() || !scrambler::isSafeMediaName(word.english))
                    continue;
                const QString picture = files.findWordPicture(word.english);
                const QString voice = files.findWordVoice(word.english);
                result.media.append(
                    word.english + s(": picture ") +
                    digest(picture.isEmpty() ? QByteArray() : readClear(picture).value_or(ClearFile{}).bytes) +
                    s(", recording ") +
                    digest(voice.isEmpty() ? QByteArray() : readClear(voice).value_or(ClearFile{}).bytes));
            }
        }
    }
    return result;
}

// Flattens the content into one line per book, unit and word, indented by depth, so a word that
// moves to another unit or a changed order shows up as a differing line. IDs are not printed: two
// libraries may number their rows differently and still match. The caption line comes first, and
// databaseOutAndBack relies on that to drop it.
QStringList describe(const LibraryContent &content)
{
    QStringList lines;
    lines.append(s("caption %1 lastBook %2 lastUnit %3")
                     .arg(quotedText(content.settings.caption))
                     .arg(content.settings.lastBook)
                     .arg(content.settings.lastUnit));
    for (const ContentBook &book : content.books) {
        lines.append(s("book ") + quotedText(book.name));
        for (const ContentUnit &unit : book.units) {
            lines.append(s("  unit ") + quotedText(unit.caption));
            for (const ContentWord &word : unit.words)
                lines.append(s("    ") + quotedText(word.english) + u' ' + quotedText(word.chinese));
        }
    }
    return lines;
}

// Exports `library`, builds the export into a new library and returns both
// readings; `left out` gets the export's notes about shapes words.tsv cannot hold.
struct RoundTrip
{
    Seen before;
    // Stays empty when the export fails, because nothing is built then.
    Seen after;
    CheckReport exportReport;
    CheckReport buildReport;
    // Empty on success, otherwise the error message followed by the lines of the report. Tests
    // compare it first, so that a failed run shows its reason instead of a long difference in
    // content.
    QString failure;            // of the export or the build
    QStringList libraryChanged; // files of the exported library that changed: none
};

// Takes its readings around the two steps: read the original, export to work/source, build that
// into work/rebuilt, read the result. Both folder names are fixed and an export refuses a folder
// that is not empty, so each call needs a work folder of its own, and the library in it must have
// another name.
RoundTrip roundTrip(const QString &library, const QString &work, const ExportOptions &options = {})
{
    RoundTrip trip;
    trip.before = seen(library, options.password);
    // Taken after the first reading, so libraryChanged covers what the export did and nothing
    // else.
    const auto untouched = testsupport::snapshot(library);
    const QString source = QDir(work).filePath(s("source"));
    ExportSummary summary;
    // The export and the build return a value only when they fail, which is why the tests write
    // QVERIFY(!...) for success.
    const auto exported = exportLibrary(library, source, options, &summary);
    trip.exportReport = summary.report;
    // Filled in before the early return, so a failed export is also checked for having touched the
    // library.
    trip.libraryChanged = testsupport::filesChangedSince(untouched, library);
    if (exported) {
        trip.failure = exported->message + u'\n' + summary.report.lines().join(u'\n');
        return trip;
    }
    const QString rebuilt = QDir(work).filePath(s("rebuilt"));
    tools::LibraryBuilder builder(source);
    // The rebuilt library gets kPassword whatever password the original had, and the reading below
    // uses the same one.
    builder.setPassword(kPassword);
    const auto built = builder.build(rebuilt);
    trip.buildReport = builder.summary().report;
    if (built)
        trip.failure = built->message + u'\n' + builder.summary().report.lines().join(u'\n');
    trip.after = seen(rebuilt, kPassword);
    return trip;
}

void writeMediaFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(testsupport::writeBytes(path, bytes));
    QCOMPARE(scrambler::flipPath(path, scrambler::Form::Scrambled).value().status, scrambler::FlipStatus::Flipped);
}

// A library of the quirks the program copes with.
LibraryFixture quirkyLibrary()
{
    // Gathers what is awkward for a tab-separated list with names as keys: two books of one name,
    // two units of one caption, a unit without a caption, words that differ only in case, an empty
    // word, spaces at the ends, and tabs, a line break and a backslash inside the text. "he/she"
    // and "../x" would lead out of the media folder if used as file names.
    LibraryFixture fixture = LibraryFixture::fromBooks(
        {{s("Grade 3"),
          {{s("Fruit"),
            {{s("Apple"), s("苹果")}, {s("apple"), s("小苹果")}, {QString(), s("空")}, {s(" red "), s("红")}}},
           {s("Fruit"), {{s("tab\there"), s("一\t二")}, {s("he/she"), s("他/她")}, {s("../x"), s("点")}}}},
          {}},
         {s("Grade 3"),
          {{s("Line\nbreak"), {{s("why?"), s("为什么")}, {s("back\\slash"), s("反斜杠")}}},
           {QString(), {{s("dog"), s("狗")}}}},
          {}}},
        QString());
    jet::TableSpec &books = *fixture.table(s("BookTable"));
    // The IDs now fall from 7 to 3 while the rows stay in place, so sorting by BookID would turn
    // the two books round.
    testsupport::setValue(books, 0, s("BookID"), 7);
    testsupport::setValue(books, 1, s("BookID"), 3);
    // BookNum is left alone, so this third row lies outside the library. quirksRoundTrip expects
    // the export to name it in a note rather than drop it silently.
    books.rows.push_back({9, s("Not a book"), 1, s("Book1Words")}); // beyond BookNum
    // Interleave the units of the two books.
    jet::TableSpec &units = *fixture.table(s("UnitTable"));
    // With the units written book by book, the order 1/1, 1/2, 2/1, 2/2 becomes 1/1, 2/1, 1/2,
    // 2/2, so a book's units no longer stand next to each other.
    std::swap(units.rows[1], units.rows[2]);
    // Points at the last unit of the second book, the one without a caption. describe prints both
    // numbers, so the round trip has to carry them over.
    testsupport::setValue(*fixture.table(s("FeatureTable")), 0, s("LastBook"), 2);
    testsupport::setValue(*fixture.table(s("FeatureTable")), 0, s("LastUnit"), 2);
    // Three of these five words have spaces at the ends or characters that some file systems do
    // not allow in names, so finding their media depends on how the word is turned into a file
    // name. The remaining words have no media.
    for (const char *english : {"Apple", " red ", "why?", "back\\slash", "dog"}) {
        fixture.addPicture(s(english));
        fixture.addRecording(s(english));
    }
    return fixture;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the rows for the test of
// the same name. Each test works in its own temporary folder, so none depends on another having
// run.
class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void demoRoundTrip();
    void quirksRoundTrip();
    void jet3RoundTrip();
    void shapesTheWordListCannotHold();
    void withoutPassword();
    void sameNamesStayApart_data();
    void sameNamesStayApart();
    void partialExports_data();
    void partialExports();
    void refusals_data();
    void refusals();
    void databaseOutAndBack();
    void repairAfterAKilledRun();
};

void TestExport::demoRoundTrip()
{
    QTemporaryDir work;
    const QString library = work.filePath(s("demo"));
    tools::LibraryBuilder builder(QStringLiteral(LEXIVOX_SOURCE_DIR "/demo"));
    QVERIFY(!builder.build(library));
    ExportOptions options;
    options.password = kPassword;
    const RoundTrip trip = roundTrip(library, work.path(), options);
    QCOMPARE(trip.failure, QString());
    QCOMPARE(trip.libraryChanged, QStringList{});
    QCOMPARE(trip.before.errors, QStringList{});
    QCOMPARE(trip.after.errors, QStringList{});
    QCOMPARE(describe(trip.after.content), describe(trip.before.content));
    QCOMPARE(trip.after.media, trip.before.media);
    // Guards against two empty lists comparing equal. The number is the demo's count of words with
    // a usable media name, so it changes when words are added to the demo or removed.
    QCOMPARE(trip.before.media.size(), 38);
    QCOMPARE(trip.exportReport.lines(), QStringList{});
    // The exported source is the demo's own, byte for byte.
    const QString source = work.filePath(s("source"));
    // The demo's words.tsv must therefore stay exactly in the form the export writes, down to
    // column choice, row order and line ends. An edit by hand that means the same but is written
    // differently fails here.
    QCOMPARE(testsupport::readBytes(QDir(source).filePath(s("words.tsv"))),
             testsupport::readBytes(QStringLiteral(LEXIVOX_SOURCE_DIR "/demo/words.tsv")));
    for (const QString &folder : {s("pictures"), s("recordings")}) {
        // Comparing the name lists first catches files missing or added on either side; the loop
        // then needs to compare only the bytes.
        const QStringList names = QDir(QDir(source).filePath(folder)).entryList(QDir::Files);
        QCOMPARE(names, QDir(QStringLiteral(LEXIVOX_SOURCE_DIR "/demo/") + folder).entryList(QDir::Files));
        for (const QString &name : names)
            QCOMPARE(testsupport::readBytes(QDir(source).filePath(folder + u'/' + name)),
                     testsupport::readBytes(QStringLiteral(LEXIVOX_SOURCE_DIR "/demo/") + folder + u'/' + name));
    }
}

void TestExport::quirksRoundTrip()
{
    QTemporaryDir work;
    const QString library = work.filePath(s("quirks"));
    // Here the returned value is the error text itself, so it may be dereferenced only when it is
    // set.
    const auto written = quirkyLibrary().write(library);
    QVERIFY2(!written, written ? qPrintable(*written) : "");
    ExportOptions options;
    options.password = kPassword;
    const RoundTrip trip = roundTrip(library, work.path(), options);
    QCOMPARE(trip.failure, QString());
    QCOMPARE(trip.libraryChanged, QStringList{});
    QCOMPARE(trip.before.errors, QStringList{});
    QCOMPARE(trip.after.errors, QStringList{});
    QCOMPARE(describe(trip.after.content), describe(trip.before.content));
    QCOMPARE(trip.after.media, trip.before.media);
    // Both books are "Grade 3" and book 1 has two units "Fruit": numbered in the word list.
    QVERIFY(testsupport::readBytes(work.filePath(s("source/words.tsv")))
                .startsWith("book\tunit\tenglish\tchinese\tbookNumber\tunitNumber\n"));
    QCOMPARE(trip.exportReport.lines(),
             QStringList{s("note: BookTable: 1 rows after the first BookNum ones are not part of the library and are "
                           "not exported: Not a book")});
    // Only errors count: the build may give warnings or notes about such words without failing the
    // test.
    QCOMPARE(trip.buildReport.count(Level::Error), 0);
}

// Builds the database table by table, since the library has to be a Jet 3 file. The word rows are
// deliberately out of unit order: cat (unit 1), dog (unit 2), Cow (unit 1). The expected reading
// groups them by UnitID, so Cow follows cat and dog comes last.
void TestExport::jet3RoundTrip()
{
    using namespace jet::test;
    Jet3File file;
    file.password = kPassword;
    // The length matters for text columns only; integer and memo columns pass 0.
    const auto text = [](const char *name, int length = 50) { return Jet3Column{s(name), Jet3Text, length}; };
    const auto integer = [](const char *name) { return Jet3Column{s(name), Jet3Integer, 0}; };
    file.tables = {
        {s("FeatureTable"),
         {text("FeatureCaption"), integer("BookNum"), integer("LastBook"), integer("LastUnit")},
         {{s("九七版"), 1, 1, 1}}},
        {s("BookTable"),
         {integer("BookID"), text("BookName"), integer("TotalUnit"), text("BookFeature")},
         {{1, s("第一册"), 2, s("Words1")}}},
        {s("UnitTable"),
         {integer("UnitID"), integer("BookID"), text("UnitCaption")},
         {{1, 1, s("第一单元")}, {2, 1, s("第二单元")}}},
        {s("Words1"),
         {integer("WordID"), integer("UnitID"), text("English"), Jet3Column{s("Chinese"), Jet3Memo, 0}},
         {{1, 1, s("cat"), s("猫")}, {2, 2, s("dog"), s("狗")}, {3, 1, s("Cow"), s("牛")}}},
    };
    QTemporaryDir work;
    const QString library = work.filePath(s("jet3"));
    writeMediaFile(QDir(library).filePath(s("dbEnglishword.mdb")), buildJet3(file));
    // One word has only a picture, one only a recording and "Cow" has neither, so the media lines
    // cover each kind of gap.
    writeMediaFile(QDir(library).filePath(s("Pics/cat.jpg")), testsupport::makeJpeg(QSize(16, 12), s("cat")));
    writeMediaFile(QDir(library).filePath(s("voice/dog.wav")), testsupport::makeWav(s("dog")));
    ExportOptions options;
    options.password = kPassword;
    const RoundTrip trip = roundTrip(library, work.path(), options);
    QCOMPARE(trip.failure, QString());
    QCOMPARE(trip.libraryChanged, QStringList{});
    QCOMPARE(trip.before.errors, QStringList{});
    // Written out in full, because comparing the two readings alone would not show a text that was
    // decoded wrongly before the export and then carried along unchanged.
    QCOMPARE(describe(trip.before.content),
             (QStringList{s("caption \"九七版\" lastBook 1 lastUnit 1"), s("book \"第一册\""), s("  unit \"第一单元\""),
                          s("    \"cat\" \"猫\""), s("    \"Cow\" \"牛\""), s("  unit \"第二单元\""),
                          s("    \"dog\" \"狗\"")}));
    QCOMPARE(describe(trip.after.content), describe(trip.before.content));
    QCOMPARE(trip.after.media, trip.before.media);

    // check names the code page the texts were read in.
    CheckReport report;
    // The code page note has to be the first line of the report. Only its beginning is compared;
    // what follows "936: " is left open.
    checkLibraryFolder(library, kPassword, 0, report);
    const QStringList lines = report.lines();
    QVERIFY2(!lines.isEmpty() && lines.first().startsWith(
                                     s("note: dbEnglishword.mdb: a Jet 3 database; its texts are read in code page "
                                       "936: ")),
             qPrintable(lines.join(u'\n')));
}

// A book without units and a unit without words are what words.tsv cannot
// hold: export names them, and the rebuilt library lacks exactly them.
void TestExport::shapesTheWordListCannotHold()
{
    QTemporaryDir work;
    const QString library = work.filePath(s("shapes"));
    LibraryFixture fixture = LibraryFixture::fromBooks(
        {{s("Full"), {{s("Unit 1"), {{s("cat"), s("猫")}}}, {s("Empty unit"), {}}}, {}}, {s("No units"), {}, {}}});
    QVERIFY(!fixture.write(library));
    ExportOptions options;
    options.password = kPassword;
    const RoundTrip trip = roundTrip(library, work.path(), options);
    QCOMPARE(trip.failure, QString());
    QCOMPARE(trip.exportReport.lines(),
             (QStringList{s("note: book 1 \"Full\", unit 2 \"Empty unit\": has no words; words.tsv holds only units "
                            "with words, so the rebuilt library will not have it"),
                          s("note: book 2 \"No units\": has no units; words.tsv holds only books with words, so the "
                            "rebuilt library will not have it")}));
    // Spelled out rather than compared with the first reading, since here the two must differ: the
    // empty unit and the book without units are gone.
    QCOMPARE(describe(trip.after.content),
             (QStringList{s("caption \"Fixture Edition\" lastBook 1 lastUnit 1"), s("book \"Full\""),
                          s("  unit \"Unit 1\""), s("    \"cat\" \"猫\"")}));
}

// A legacy library without a database password and without lexivox.ini,
// exported through the real tool, which finds no password to use.
void TestExport::withoutPassword()
{
    QTemporaryDir work;
    const QString library = work.filePath(s("legacy"));
    LibraryFixture fixture = LibraryFixture::oneUnit({{s("cat"), s("猫")}, {s("dog"), s("狗")}});
    fixture.password.clear();
    fixture.writeSettings = false;
    fixture.addMediaForEveryWord();
    QVERIFY(!fixture.write(library));
    QProcess tool;
    tool.start(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox-library"),
               {s("export"), library, work.filePath(s("source"))});
    QVERIFY(tool.waitForFinished(kWait));
    QCOMPARE(tool.exitCode(), 0);
    // Drops everything up to the first colon and compares the rest, which also fixes the singular
    // and plural forms: "1 book" but "2 words".
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()).section(u':', 1),
             s(" 1 book, 1 unit, 2 words, 2 pictures, 2 recordings\n"));
    tools::LibraryBuilder builder(work.filePath(s("source")));
    QVERIFY(!builder.build(work.filePath(s("rebuilt"))));
    // The original is opened with an empty password and the rebuilt one with kPassword; content
    // and media must match all the same.
    const Seen before = seen(library, QString());
    const Seen after = seen(work.filePath(s("rebuilt")), kPassword);
    QCOMPARE(before.errors, QStringList{});
    QCOMPARE(describe(after.content), describe(before.content));
    QCOMPARE(after.media, before.media);
}

// Only the names repeat: the number columns alone keep the books (units) apart.
void TestExport::sameNamesStayApart_data()
{
    // The types named here must match those in QFETCH exactly, or the fetch fails when the test
    // runs.
    QTest::addColumn<QStringList>("bookNames");
    QTest::addColumn<QStringList>("unitCaptions"); // of book 1
    // clang-format off
    QTest::newRow("two books of one name") << QStringList{s("Same"), s("Same")} << QStringList{s("U1"), s("U2")};
    QTest::newRow("two units of one caption") << QStringList{s("A"), s("B")} << QStringList{s("U"), s("U")};
    // clang-format on
}

void TestExport::sameNamesStayApart()
{
    QFETCH(QStringList, bookNames);
    QFETCH(QStringList, unitCaptions);
    QTemporaryDir work;
    const QString library = work.filePath(s("same"));
    // Each unit holds a different single word, so a merge is visible: if the two books "Same"
    // became one, its unit U9 with "cow" would move under the first book and one book line would
    // be missing.
    LibraryFixture fixture = LibraryFixture::fromBooks(
        {{bookNames[0], {{unitCaptions[0], {{s("cat"), s("猫")}}}, {unitCaptions[1], {{s("dog"), s("狗")}}}}, {}},
         {bookNames[1], {{s("U9"), {{s("cow"), s("牛")}}}}, {}}});
    QVERIFY(!fixture.write(library));
    ExportOptions options;
    options.password = kPassword;
    const RoundTrip trip = roundTrip(library, work.path(), options);
    QCOMPARE(trip.failure, QString());
    QCOMPARE(describe(trip.after.content), describe(trip.before.content));
}

void TestExport::partialExports_data()
{
    QTest::addColumn<int>("book");
    // Zero in unit or fromUnit means that the option is not given; the test then leaves the field
    // of ExportOptions as it is.
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("fromUnit");
    QTest::addColumn<QStringList>("units"); // "book/unit" of the original, in order
    // clang-format off
    QTest::newRow("one unit")            << 2 << 2 << 0 << QStringList{s("2/2")};
    QTest::newRow("from a unit on")      << 1 << 0 << 2 << QStringList{s("1/2"), s("1/3")};
    // Covers the whole book through fromUnit, which checks that the first unit itself is included.
    QTest::newRow("from the first unit") << 2 << 0 << 1 << QStringList{s("2/1"), s("2/2"), s("2/3")};
    // clang-format on
}

void TestExport::partialExports()
{
    QFETCH(int, book);
    QFETCH(int, unit);
    QFETCH(int, fromUnit);
    QFETCH(QStringList, units);
    QTemporaryDir work;
    const QString library = work.filePath(s("demo"));
    tools::LibraryBuilder builder(QStringLiteral(LEXIVOX_SOURCE_DIR "/demo"));
    QVERIFY(!builder.build(library));
    ExportOptions options;
    options.password = kPassword;
    options.book = book;
    if (unit)
        options.unit = unit;
    if (fromUnit)
        options.fromUnit = fromUnit;
    const RoundTrip trip = roundTrip(library, work.path(), options);
    QCOMPARE(trip.failure, QString());
    QCOMPARE(trip.libraryChanged, QStringList{});
    QCOMPARE(trip.after.errors, QStringList{});
    // The rebuilt part: one book of exactly those units, its words and media.
    QCOMPARE(trip.after.content.books.size(), std::size_t(1));
    // The expected part is taken from the first reading of the demo, so the demo's texts may
    // change without touching this test, as long as its books keep their three units.
    const ContentBook &original = trip.before.content.books[std::size_t(book - 1)];
    const ContentBook &part = trip.after.content.books[0];
    QCOMPARE(part.name, original.name);
    QCOMPARE(int(part.units.size()), int(units.size()));
    QStringList expectedMedia;
    for (qsizetype i = 0; i < units.size(); ++i) {
        // "2/3" gives "3" and so index 2. The book half is there for the reader; the book itself
        // comes from the column of that name.
        const ContentUnit &from = original.units[std::size_t(units[i].section(u'/', 1).toInt() - 1)];
        QCOMPARE(part.units[std::size_t(i)].caption, from.caption);
        // Has to come before the inner loop, which uses the same index on both word lists.
        QCOMPARE(part.units[std::size_t(i)].words.size(), from.words.size());
        for (std::size_t w = 0; w < from.words.size(); ++w) {
            QCOMPARE(part.units[std::size_t(i)].words[w].english, from.words[w].english);
            QCOMPARE(part.units[std::size_t(i)].words[w].chinese, from.words[w].chinese);
            for (const QString &line : trip.before.media) {
                // The ": " keeps a word from matching a longer one that begins with it. A word
                // standing twice in the demo would have its line added for both places, so the
                // demo's words must not repeat for this comparison to hold.
                if (line.startsWith(from.words[w].english + s(": ")))
                    expectedMedia.append(line);
            }
        }
    }
    QCOMPARE(trip.after.media, expectedMedia);
    // Even when the part comes from book 2, the rebuilt library has a single book, so its last
    // position is the start: book 1, unit 1.
    QCOMPARE(trip.after.content.settings.lastBook, 1);
    QCOMPARE(trip.after.content.settings.lastUnit, 1);
}

void TestExport::refusals_data()
{
    QTest::addColumn<QStringList>("options");
    // The tool's exit code: 2 for options that do not fit together or do not fit the library, 1
    // for a target folder it will not write to.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("unit without book")  << QStringList{s("--unit"), s("1")} << 2 << s("--unit and --from-unit need --book");
    // This row and the next two quote the demo's book and unit names, so renaming those in the
    // demo means changing the messages here.
    QTest::newRow("no such book")       << QStringList{s("--book"), s("3")} << 2
        << s("there is no book 3; the library has 2 books: 1 \"日常英语 第一册\", 2 \"动物与食物 第二册\"");
    QTest::newRow("no such unit")       << QStringList{s("--book"), s("2"), s("--unit"), s("4")} << 2
        << s("book 2 \"动物与食物 第二册\" has no unit 4; its 3 units are: 1 \"第一单元 动物\", 2 \"第二单元 食物\", 3 \"第三单元 海洋\"");
    QTest::newRow("from past the end")  << QStringList{s("--book"), s("1"), s("--from-unit"), s("4")} << 2
        << s("book 1 \"日常英语 第一册\" has no unit 4");
    // "%existing" is a marker for the test and never reaches the tool: refusals removes it and
    // puts a file into the target folder instead.
    QTest::newRow("folder not empty")   << QStringList{s("%existing")} << 1 << s("exists and is not an empty folder");
    // clang-format on
}

void TestExport::refusals()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir work;
    const QString library = work.filePath(s("demo"));
    tools::LibraryBuilder builder(QStringLiteral(LEXIVOX_SOURCE_DIR "/demo"));
    QVERIFY(!builder.build(library));
    QString target = work.filePath(s("out"));
    if (options == QStringList{s("%existing")}) {
        options.clear();
        QVERIFY(QDir().mkpath(target));
        QVERIFY(testsupport::writeBytes(QDir(target).filePath(s("keep.txt")), "mine"));
    }
    QProcess tool;
    tool.start(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox-library"),
               QStringList{s("export"), library, target} + options);
    QVERIFY(tool.waitForFinished(kWait));
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QCOMPARE(tool.exitCode(), status);
    QVERIFY2(err.contains(message), qPrintable(err));
    // A refused export may leave no trace. Either the target does not exist, or it holds just the
    // keep.txt put there before; an empty folder left behind fails too.
    QVERIFY(QFileInfo(target).exists() ? QDir(target).entryList(QDir::Files) == QStringList{s("keep.txt")} : true);
}

void TestExport::databaseOutAndBack()
{
    QTemporaryDir work;
    const QString library = work.filePath(s("library"));
    LibraryFixture original = LibraryFixture::oneUnit({{s("apple"), s("苹果")}});
    QVERIFY(!original.write(library));
    const QString database = testsupport::databasePath(library);
    const QByteArray scrambledBefore = testsupport::readBytes(database);

    // Out: a clear copy, the library untouched.
    const QString copy = work.filePath(s("edit.mdb"));
    QVERIFY(!exportDatabase(library, copy));
    QCOMPARE(testsupport::formOf(copy), scrambler::DetectedForm::Clear);
    QCOMPARE(testsupport::readBytes(database), scrambledBefore);
    QVERIFY(exportDatabase(library, copy)); // never over an existing file

    // A broken edit (no BookTable) is refused and changes nothing.
    LibraryFixture broken = LibraryFixture::oneUnit({{s("pear"), s("梨")}});
    broken.removeTable(s("BookTable"));
    broken.scramble = false;
    QVERIFY(!broken.write(work.filePath(s("broken"))));
    CheckReport report;
    QStringList changed;
    const auto refused =
        importDatabase(library, testsupport::databasePath(work.filePath(s("broken"))), kPassword, 0, report, &changed);
    QVERIFY(refused);
    QCOMPARE(report.lines(), QStringList{s("error: BookTable: the table BookTable does not exist")});
    QCOMPARE(testsupport::readBytes(database), scrambledBefore);
    QVERIFY(!QFileInfo::exists(database + s(".bak")));

    // Refused while the program runs on the library.
    {
        folder::InstanceLock running(library);
        QCOMPARE(running.acquire(), folder::InstanceLock::Result::Acquired);
        QProcess tool;
        tool.start(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox-library"), {s("import-database"), library, copy});
        QVERIFY(tool.waitForFinished(kWait));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains(s("Lexivox is running on the library")));
        QCOMPARE(testsupport::readBytes(database), scrambledBefore);
    }

    // A good edit: the old database kept scrambled as .bak, the new one in place, scrambled.
    LibraryFixture edited = LibraryFixture::oneUnit({{s("apple"), s("苹果")}, {s("pear"), s("梨")}});
    edited.scramble = false;
    QVERIFY(!edited.write(work.filePath(s("edited"))));
    const QString editedFile = testsupport::databasePath(work.filePath(s("edited")));
    report = {};
    changed.clear();
    const auto imported = importDatabase(library, editedFile, kPassword, 0, report, &changed);
    QVERIFY2(!imported, imported ? qPrintable(imported->message) : "");
    QCOMPARE(changed, (QStringList{s("dbEnglishword.mdb.bak"), s("dbEnglishword.mdb")}));
    QCOMPARE(testsupport::readBytes(database + s(".bak")), scrambledBefore);
    QCOMPARE(testsupport::formOf(database), scrambler::DetectedForm::Scrambled);
    QCOMPARE(readClear(database).value_or(ClearFile{}).bytes, testsupport::readBytes(editedFile));
    const Seen after = seen(library, kPassword);
    QCOMPARE(after.errors, QStringList{});
    QCOMPARE(describe(after.content).mid(1), (QStringList{s("book \"Book 1\""), s("  unit \"Unit 1\""),
                                                          s("    \"apple\" \"苹果\""), s("    \"pear\" \"梨\"")}));
}

void TestExport::repairAfterAKilledRun()
{
    QTemporaryDir work;
    const QString library = work.filePath(s("library"));
    LibraryFixture fixture = LibraryFixture::oneUnit({{s("apple"), s("苹果")}, {s("pear"), s("梨")}});
    fixture.addMediaForEveryWord();
    QVERIFY(!fixture.write(library));

    QProcess lexivox;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("QT_QPA_PLATFORM"), s("offscreen"));
    environment.insert(s("SDL_AUDIODRIVER"), s("dummy"));
    lexivox.setProcessEnvironment(environment);
    lexivox.start(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox"), {library});
    QVERIFY(lexivox.waitForStarted(kWait));
    const QStringList clear = {s("Pics/apple.jpg"), s("dbEnglishword.mdb"), s("voice/apple.wav")};
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::filesNotScrambled(library), clear, kWait);

    // While it runs, check calls the clear files normal, and repair refuses and changes nothing.
    CheckReport running;
    checkLibraryFolder(library, kPassword, 0, running);
    QCOMPARE(running.count(Level::Warning), 0);
    QVERIFY(running.lines().contains(QDir::toNativeSeparators(library).prepend(s("note: ")) +
                                     s(": Lexivox is running on this library: its database and the current word's "
                                       "media lie clear until it ends")));
    QStringList changed;
    const auto refused = repairLibrary(library, &changed);
    QVERIFY(refused);
    QCOMPARE(refused->kind, ToolErrorKind::Refused);
    QCOMPARE(testsupport::filesNotScrambled(library), clear);

    ::kill(pid_t(lexivox.processId()), SIGKILL);
    QVERIFY(lexivox.waitForFinished(kWait));
    QCOMPARE(testsupport::filesNotScrambled(library), clear);

    // A link in a media folder to a clear picture outside the library is never followed.
    const QString outside = work.filePath(s("outside.jpg"));
    QVERIFY(QFile::copy(QDir(library).filePath(s("Pics/apple.jpg")), outside));
    QVERIFY(QFile::link(outside, QDir(library).filePath(s("Pics/linked.jpg"))));
    const QByteArray outsideBytes = testsupport::readBytes(outside);

    QProcess tool;
    tool.setWorkingDirectory(work.path()); // the library named by a relative path, as a teacher types it
    tool.start(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox-library"), {s("repair"), s("library")});
    QVERIFY(tool.waitForFinished(kWait));
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()),
             s("scrambled dbEnglishword.mdb\nscrambled Pics/apple.jpg\nscrambled voice/apple.wav\n"));
    QCOMPARE(testsupport::readBytes(outside), outsideBytes);
    QVERIFY(QFile::remove(QDir(library).filePath(s("Pics/linked.jpg"))));
    QCOMPARE(testsupport::filesNotScrambled(library), QStringList{});
    CheckReport after;
    checkLibraryFolder(library, kPassword, 0, after);
    QCOMPARE(after.count(Level::Warning) + after.count(Level::Error), 0);
    // The library opens normally, and a second repair has nothing to do.
    QCOMPARE(seen(library, kPassword).errors, QStringList{});
    changed.clear();
    QVERIFY(!repairLibrary(library, &changed));
    QCOMPARE(changed, QStringList{});
}

// Supplies main() and the Qt application object. The moc file has to be included after it because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestExport)
#include "tst_Export.moc"
