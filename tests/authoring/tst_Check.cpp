// The findings `check` reports for broken source folders and libraries: for
// each folder the exact lines (level, place, message, hint) and nothing else.
#include "authoring/CheckLibrary.h"
#include "authoring/CheckMedia.h"
#include "authoring/CheckSource.h"
#include "authoring/CheckTextFit.h"
#include "authoring/Repair.h"
#include "folder/LibraryAccess.h"
#include "folder/LibraryFolder.h"

#include "support/JetPatch.h"
#include "support/LibraryFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <functional>

#include <unistd.h>
#include <vector>

using namespace lexivox;
using namespace lexivox::authoring;
using folder::LibrarySettings;
using folder::readLibrarySettings;
using testsupport::LibraryFixture;

namespace {

using Files = QMap<QString, QByteArray>; // path relative to the folder -> content
using Alter = std::function<void(LibraryFixture &)>;

const QByteArray kHeader = "book\tunit\tenglish\tchinese\n";

// The keys are compared with regard to letter case, so "pictures/apple.jpg" and
// "pictures/Apple.jpg" are two entries. They also become two files only where the file system
// tells the cases apart.
void writeFiles(const QString &folder, const Files &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = QDir(folder).filePath(it.key());
        // mkpath also succeeds for a folder that is already there, so a second file in "pictures"
        // needs no special care.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(testsupport::writeBytes(path, it.value()));
    }
}

// A real picture, so the cases that use it expect no finding about decoding. The case for unusable
// media writes its own bytes instead.
QByteArray jpeg(const char *seed)
{
    return testsupport::makeJpeg(QSize(8, 8), QString::fromUtf8(seed));
}

QByteArray wav(const char *seed)
{
    return testsupport::makeWav(QString::fromUtf8(seed));
}

// A recording whose header gives another sample rate.
QByteArray atRate(QByteArray wave, quint32 rate)
{
    qToLittleEndian(rate, wave.data() + 24);
    return wave;
}

// Decodes as UTF-8, because the literals hold Chinese text as well as file names and findings.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Lets a 16-bit column hold numbers beyond 16 bits, as a library edited by hand may.
void wideNumbers(jet::TableSpec &table, const QString &column)
{
    // This changes the type of the column and leaves its values alone; the cases set the number
    // themselves. They use 40000, which is beyond 32767, the largest signed 16-bit number.
    table.columns[std::size_t(testsupport::columnIndex(table, column))].type = jet::WriteType::LongInteger;
}

// The path is fixed when the test is compiled, and the tool is run from there as a separate
// process. It has to be built before exitStatus can pass.
QString toolPath()
{
    return QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox-library");
}

// "1 First / Unit 1: apple banana": each unit's words as a library reading gives them.
QStringList contentLines(const LibraryContent &content)
{
    QStringList lines;
    for (std::size_t b = 0; b < content.books.size(); ++b) {
        for (const ContentUnit &unit : content.books[b].units) {
            QStringList words;
            for (const ContentWord &word : unit.words)
                words.append(word.english);
            lines.append(
                QStringLiteral("%1 %2 / %3: %4").arg(b + 1).arg(content.books[b].name, unit.caption, words.join(u' ')));
        }
    }
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(Alter)
Q_DECLARE_METATYPE(std::vector<lexivox::testsupport::FixtureBook>)

class TestCheck : public QObject
{
    Q_OBJECT

private slots:
    void sourceFolder_data();
    void sourceFolder();
    void library_data();
    void warnsOfDamagedTablesItDoesNotRead();
    void library();
    void exitStatus_data();
    void exitStatus();
    void filesLinkedFromOutside();
    void filesTooLarge_data();
    void filesTooLarge();
    void wordListSummary_data();
    void wordListSummary();
    void inChinese_data();
    void inChinese();
    void manyOfOneKind();
    void libraryContent_data();
    void libraryContent();
    void bookByBook_data();
    void bookByBook();
    void keptFindings_data();
    void keptFindings();
};

void TestCheck::sourceFolder_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("expected");

    const auto words = [](const QByteArray &body) { return kHeader + body; };

    // clang-format off
    QTest::newRow("missing picture named")
        << Files{{s("words.tsv"), words("B\tU\tred\t红\nB\tU\tblue\t蓝\n")},
                 {s("pictures/red.jpg"), jpeg("red")},
                 {s("recordings/red.wav"), wav("red")}, {s("recordings/blue.wav"), wav("blue")}}
        << QStringList{s("note: words.tsv line 3: \"blue\" has no picture (pictures/blue.jpg not found)")};
    QTest::newRow("trailing blank costs both media")
        << Files{{s("words.tsv"), words("B\tU\tred \t红\n")},
                 {s("pictures/red.jpg"), jpeg("red")}, {s("recordings/red.wav"), wav("red")}}
        << QStringList{
               s("warning: pictures/red.jpg: belongs to no word; it looks meant for \"red \" (words.tsv line 2), whose "
                 "English text differs in the blanks at its ends (remove the blanks from the text, or name the file "
                 "\"red .jpg\")"),
               s("warning: recordings/red.wav: belongs to no word; it looks meant for \"red \" (words.tsv line 2), "
                 "whose English text differs in the blanks at its ends (remove the blanks from the text, or name the "
                 "file \"red .wav\")")};
    QTest::newRow("three faults in one run")
        << Files{{s("words.tsv"), words("B\tU\tred\t红\nB\tU\tgreen\nB\tU\tred\t红色\n")},
                 {s("library.ini"), "[library]\nlastbok=1\n"},
                 {s("pictures/red.jpg"), jpeg("red")}, {s("recordings/red.wav"), wav("red")}}
        << QStringList{
               s("error: words.tsv line 3: the line has 3 fields separated by tabs; expected 4 separated by tabs"),
               s("error: library.ini line 2: found the key \"lastbok\"; the keys are caption, lastBook and lastUnit"),
               s("warning: words.tsv line 4: the English text \"red\" is in this unit twice (also at words.tsv line 2) "
                 "(remove one of them)")};
    QTest::newRow("texts without media")
        << Files{{s("words.tsv"), words("B\tU\the/she\t他/她\nB\tU\t\t空\nB\tU\t..\t点\n")}}
        << QStringList{
               s("note: words.tsv line 2: the English text \"he/she\" can have no picture or recording (it holds / or \\ "
                 "or a control character, or is . or ..)"),
               s("note: words.tsv line 3: the word has no English text, so it has no picture or recording"),
               s("note: words.tsv line 4: the English text \"..\" can have no picture or recording (it holds / or \\ or "
                 "a control character, or is . or ..)")};
    QTest::newRow("media that cannot be used")
        << Files{{s("words.tsv"), words("B\tU\tcat\t猫\n")},
                 {s("pictures/cat.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really", 15)},
                 {s("recordings/cat.wav"), QByteArray("RIFF\x04\x00\x00\x00WAVEjunk", 16)}}
        << QStringList{
               s("warning: pictures/cat.jpg: the picture of \"cat\" (words.tsv line 2) cannot be decoded: Unable to read "
                 "image data (save it again as a JPEG picture)"),
               s("warning: recordings/cat.wav: the recording of \"cat\" (words.tsv line 2) cannot be played: the audio "
                 "player cannot load it and libsndfile cannot read it: Error in WAV file. No 'data' chunk marker. "
                 "(save it again as a WAV recording)")};
    QTest::newRow("recordings no sound card plays")
        << Files{{s("words.tsv"), words("B\tU\tcat\t猫\nB\tU\tdog\t狗\n")},
                 {s("pictures/cat.jpg"), jpeg("cat")}, {s("pictures/dog.jpg"), jpeg("dog")},
                 {s("recordings/cat.wav"), atRate(wav("cat"), 1)},
                 {s("recordings/dog.wav"), atRate(wav("dog"), 400000)}}
        << QStringList{
               s("warning: recordings/cat.wav: the recording of \"cat\" (words.tsv line 2) cannot be played: its format "
                 "(1 Hz, 1 channel(s), 16-bit) is not one that sound cards play, so it is never heard (save it again as a "
                 "WAV recording)"),
               s("warning: recordings/dog.wav: the recording of \"dog\" (words.tsv line 3) cannot be played: its format "
                 "(400000 Hz, 1 channel(s), 16-bit) is not one that sound cards play, so it is never heard (save it again "
                 "as a WAV recording)")};
    QTest::newRow("unused media and letter case")
        << Files{{s("words.tsv"), words("B\tU\tApple\t苹果\n")},
                 {s("pictures/APPLE.JPG"), jpeg("apple")}, {s("pictures/zebra.jpg"), jpeg("zebra")},
                 {s("recordings/apple.wav"), wav("apple")}}
        << QStringList{s("note: pictures/zebra.jpg: belongs to no word; the build leaves it out")};
    QTest::newRow("a picture twice, by letter case")
        << Files{{s("words.tsv"), words("B\tU\tapple\t苹果\n")},
                 {s("pictures/apple.jpg"), jpeg("apple")}, {s("pictures/Apple.jpg"), jpeg("Apple")},
                 {s("recordings/apple.wav"), wav("apple")}}
        << QStringList{s("warning: pictures/Apple.jpg: belongs to no word: \"apple\" (words.tsv line 2) has "
                         "pictures/apple.jpg, whose name differs from it only in letter case; the build takes that one "
                         "(remove the file that is not meant)")};
    QTest::newRow("a second line the label cuts off")
        << Files{{s("words.tsv"), words("B\tU\tgood morning\t早上好\n")},
                 {s("pictures/good morning.jpg"), jpeg("gm")}, {s("recordings/good morning.wav"), wav("gm")}}
        << QStringList{s("warning: words.tsv line 2: the English text \"good morning\" wraps to 2 lines in "
                         "LabelEnglish, which is 129 pixels high: line 2 is cut off (shorten it)"),
                       // The animation label takes it on one line, all but filled at the smallest zoom.
                       s("warning: words.tsv line 2: the English text \"good morning\" is 190 pixels wide in "
                         "LabelAnimation, which is 197 pixels wide at the window's smallest zoom: it comes within 5 % "
                         "of the edge, and a screen that draws it a little larger cuts it off (shorten it)")};
    QTest::newRow("a word that all but fills its labels at the smallest zoom")
        << Files{{s("words.tsv"), words("B\tU\tgrasshoppers\t蚱蜢\nB\tU\tstrawberries\t草莓\n")},
                 {s("pictures/grasshoppers.jpg"), jpeg("g")}, {s("recordings/grasshoppers.wav"), wav("g")},
                 {s("pictures/strawberries.jpg"), jpeg("s")}, {s("recordings/strawberries.wav"), wav("s")}}
        << QStringList{
               s("warning: words.tsv line 2: the English text \"grasshoppers\" is 243 pixels wide in LabelEnglish, "
                 "which is 245 pixels wide at the window's smallest zoom: it comes within 5 % of the edge, and a "
                 "screen that draws it a little larger cuts it off (shorten it)"),
               s("warning: words.tsv line 2: the English text \"grasshoppers\" is 190 pixels wide in LabelAnimation, "
                 "which is 197 pixels wide at the window's smallest zoom: it comes within 5 % of the edge, and a "
                 "screen that draws it a little larger cuts it off (shorten it)")};
    QTest::newRow("start beyond the books")
        << Files{{s("words.tsv"), words("B\tU\tred\t红\n")}, {s("library.ini"), "[library]\nlastBook=2\nlastUnit=0\n"},
                 {s("pictures/red.jpg"), jpeg("red")}, {s("recordings/red.wav"), wav("red")}}
        << QStringList{
               s("error: library.ini line 2: lastBook=2 names no book; words.tsv has 1 (the program starts on that "
                 "book)"),
               s("error: library.ini line 3: lastUnit is \"0\"; expected a whole number from 1 on")};
    // The header by name, in any order; the columns' scripts.
    const auto media = [](Files files, const QStringList &texts) {
        for (const QString &text : texts) {
            files.insert(s("pictures/") + text + s(".jpg"), jpeg(text.toUtf8().constData()));
            files.insert(s("recordings/") + text + s(".wav"), wav(text.toUtf8().constData()));
        }
        return files;
    };
    QTest::newRow("header in Chinese, in another order")
        << media(Files{{s("words.csv"), s("单词;册;中文意思;课\nred;第一册;红色;第一课\n").toUtf8()}}, {s("red")})
        << QStringList{};
    QTest::newRow("header with blanks and capitals")
        << media(Files{{s("words.tsv"), " Book \tUNIT\t 英 文\tChinese\nB\tU\tred\t红\n"}}, {s("red")})
        << QStringList{};
    QTest::newRow("header names a column twice")
        << media(Files{{s("words.tsv"), "book\tunit\tenglish\t单词\tchinese\nB\tU\tred\tred\t红\n"}}, {s("red")})
        << QStringList{s("error: words.tsv line 1: the header names the english column more than once: column 3 "
                         "\"english\", column 4 \"单词\" (keep one of them)")};
    QTest::newRow("header lacks a column, media only follow from it")
        << media(Files{{s("words.tsv"), "book\tunit\tword\tchinese\nB\tU\tred\t红\nB\tU\tblue\t蓝\n"}},
                 {s("red"), s("blue")})
        << QStringList{
               s("error: words.tsv line 1: the header's column 3 \"word\" names no column (the columns are book, unit, "
                 "english and chinese, and optionally bookNumber and unitNumber; \"lexivox-library build --help\" "
                 "lists their Chinese names)"),
               s("error: words.tsv line 1: the header has no english column (add a column named english, 英文, 单词 or "
                 "英语)")};
    QTest::newRow("no header row")
        << media(Files{{s("words.csv"), "Book 1,Unit 1,red,红\nBook 1,Unit 1,blue,蓝\n"}}, {s("red")})
        << QStringList{s("error: words.csv line 1: there is no header row: the first line is a word (\"Book 1,Unit "
                         "1,red,红\") (insert a first line that names the columns: book,unit,english,chinese)")};
    QTest::newRow("no header row, a word that names a column")
        << media(Files{{s("words.csv"), "Book 1,Unit 1,book,书\nBook 1,Unit 1,red,红\n"}}, {s("red")})
        << QStringList{s("error: words.csv line 1: there is no header row: the first line is a word (\"Book 1,Unit "
                         "1,book,书\") (insert a first line that names the columns: book,unit,english,chinese)")};
    QTest::newRow("english and chinese swapped")
        << Files{{s("words.tsv"), words("B\tU\t红色\tred\nB\tU\t蓝色\tblue\nB\tU\t黄色\tyellow\n")},
                 {s("pictures/red.jpg"), jpeg("red")}}
        << QStringList{s("error: words.tsv line 1: the english column holds Chinese text: line 2 \"红色\", line 3 "
                         "\"蓝色\"; are the columns swapped? (the chinese column holds none (line 2 \"red\", line 3 "
                         "\"blue\"): swap the names english and chinese in the header line)")};
    QTest::newRow("chinese in both columns")
        << media(Files{{s("words.tsv"), words("B\tU\t红色\t红色\nB\tU\t蓝色\t蓝色\n")}}, {s("红色"), s("蓝色")})
        << QStringList{s("warning: words.tsv line 1: the english column holds Chinese text: line 2 \"红色\", line 3 "
                         "\"蓝色\" (the English text is what the learner types and what names the pictures and "
                         "recordings)")};
    QTest::newRow("chinese column in pinyin")
        << media(Files{{s("words.tsv"), words("B\tU\tred\thóng sè\nB\tU\tblue\tlán sè\n")}}, {s("red"), s("blue")})
        << QStringList{s("warning: words.tsv line 1: the chinese column holds no Chinese text: line 2 \"hóng sè\", "
                         "line 3 \"lán sè\" (the learner sees it as the word's Chinese meaning)")};
    QTest::newRow("one word of the other script")
        << media(Files{{s("words.tsv"), words("B\tU\tred\t红\nB\tU\t绿\tgreen\nB\tU\tblue\t蓝\n")}},
                 {s("red"), s("绿"), s("blue")})
        << QStringList{
               s("warning: words.tsv line 3: the English text \"绿\" is written in Chinese characters (put the English "
                 "word in the english column and its meaning in the chinese column)"),
               s("warning: words.tsv line 3: the Chinese text \"green\" holds no Chinese characters (put the word's "
                 "Chinese meaning in the chinese column)")};
    QTest::newRow("line break in a cell, the lines after it keep their numbers")
        << media(Files{{s("words.csv"), "book,unit,english,chinese\nA,U,apple,\"苹果\n(红色)\"\nA,U,pear\nA,U,red,红\n"}},
                 {s("red")})
        << QStringList{s("error: words.csv line 2: a quoted field holds a line break, or lacks its closing quote "
                         "(every word must stay on one line: remove the line break from the cell)"),
                       s("error: words.csv line 4: the line has 3 fields separated by commas; expected 4 separated by "
                         "commas")};
    // The word list is split line by line as it is read: past a header that
    // is not one, the lines are still split and their broken cells reported.
    QTest::newRow("no header, and a line break in a cell after it")
        << media(Files{{s("words.csv"), "book,unit,english\nA,U,apple,\"苹果\n(红色)\"\nA,U,red,红\n"}}, {})
        << QStringList{s("error: words.csv line 1: the header has no chinese column (add a column named chinese, 中文, "
                         "释义, 意思 or 中文意思)"),
                       s("error: words.csv line 2: a quoted field holds a line break, or lacks its closing quote "
                         "(every word must stay on one line: remove the line break from the cell)")};
    // Books and units by number: one number, one name.
    QTest::newRow("numbered book named two ways, a number that is none")
        << media(Files{{s("words.tsv"), "book\tunit\tenglish\tchinese\tbookNumber\n"
                                        "B\tU\tred\t红\t1\nC\tU\tblue\t蓝\t1\nD\tU\tgreen\t绿\tone\n"}},
                 {s("red")})
        << QStringList{s("error: words.tsv line 3: book number 1 is named \"C\" here but \"B\" at words.tsv line 2 "
                         "(give every line of one book the same name)"),
                       s("error: words.tsv line 4: bookNumber is \"one\"; expected a whole number from 1 on")};
    QTest::newRow("numbered unit named two ways")
        << media(Files{{s("words.tsv"), "book\tunit\tenglish\tchinese\tunitNumber\n"
                                        "B\tU\tred\t红\t1\nB\tV\tblue\t蓝\t1\nB\tV\tgreen\t绿\t2\n"}},
                 {s("red"), s("green")})
        << QStringList{s("error: words.tsv line 3: unit number 1 of book \"B\" is named \"V\" here but \"U\" before "
                         "(give every line of one unit the same caption)")};
    // Media named by a slip: near-misses of a text without media, names in Chinese.
    const Files colours{{s("words.tsv"), words("B\tU\tred\t红色\nB\tU\tyellow\t黄色\nB\tU\tblue\t蓝色\nB\tU\tcat\t猫\n"
                                               "B\tU\telephant\t大象\n")},
                        {s("recordings/red.wav"), wav("red")}, {s("recordings/yellow.wav"), wav("yellow")},
                        {s("recordings/cat.wav"), wav("cat")}, {s("recordings/elephant.wav"), wav("elephant")}};
    const auto plus = [](Files files, const Files &more) {
        files.insert(more);
        return files;
    };
    QTest::newRow("near-misses and Chinese names")
        << plus(colours, Files{{s("pictures/yelow.png"), "png"}, {s("pictures/红色.png"), "png"},
                                {s("recordings/蓝色.flac"), "flac"}, {s("pictures/cta.jpg"), "jpg"},
                                {s("pictures/elefant.webp"), "webp"}, {s("pictures/xyz.jpg"), "jpg"}})
        << QStringList{
               s("warning: pictures/cta.jpg: belongs to no word; its name is close to \"cat\" (words.tsv line 5), which "
                 "has no picture (rename it cat.jpg)"),
               s("warning: pictures/elefant.webp: belongs to no word; its name is close to \"elephant\" (words.tsv "
                 "line 6), which has no picture (rename it elephant.webp)"),
               s("warning: pictures/yelow.png: belongs to no word; its name is close to \"yellow\" (words.tsv line 3), "
                 "which has no picture (rename it yellow.png)"),
               s("warning: pictures/红色.png: is named by the Chinese of \"red\" (words.tsv line 2) (rename it "
                 "red.png)"),
               s("warning: recordings/蓝色.flac: is named by the Chinese of \"blue\" (words.tsv line 4) (rename it "
                 "blue.flac)"),
               s("note: words.tsv line 4: \"blue\" has no picture (pictures/blue.jpg not found)"),
               s("note: pictures/xyz.jpg: belongs to no word; the build leaves it out")};
    QTest::newRow("no near-miss: two texts, a text with media, too many edits")
        << Files{{s("words.tsv"), words("B\tU\tcat\t猫\nB\tU\tcar\t车\nB\tU\tdog\t狗\nB\tU\tyellow\t黄色\n")},
                 {s("pictures/cax.jpg"), "jpg"}, {s("pictures/dgox.jpg"), "jpg"},
                 {s("pictures/yellow.jpg"), jpeg("yellow")}, {s("pictures/yelow.jpg"), "jpg"},
                 {s("recordings/cat.wav"), wav("cat")}, {s("recordings/car.wav"), wav("car")},
                 {s("recordings/dog.wav"), wav("dog")}, {s("recordings/yellow.wav"), wav("yellow")}}
        << QStringList{s("note: words.tsv line 2: \"cat\" has no picture (pictures/cat.jpg not found)"),
                       s("note: words.tsv line 3: \"car\" has no picture (pictures/car.jpg not found)"),
                       s("note: words.tsv line 4: \"dog\" has no picture (pictures/dog.jpg not found)"),
                       s("note: pictures/cax.jpg: belongs to no word; the build leaves it out"),
                       s("note: pictures/dgox.jpg: belongs to no word; the build leaves it out"),
                       s("note: pictures/yelow.jpg: belongs to no word; the build leaves it out")};
    QTest::newRow("media folders in other letter case")
        << Files{{s("words.tsv"), words("B\tU\tred\t红\nB\tU\tyellow\t黄\n")},
                 {s("Pictures/red.jpg"), jpeg("red")}, {s("Pictures/yelow.jpg"), "jpg"},
                 {s("RECORDINGS/red.wav"), wav("red")}, {s("RECORDINGS/yellow.wav"), wav("yellow")}}
        << QStringList{s("warning: Pictures/yelow.jpg: belongs to no word; its name is close to \"yellow\" (words.tsv "
                         "line 3), which has no picture (rename it yellow.jpg)")};
    // clang-format on
}

void TestCheck::sourceFolder()
{
    QFETCH(Files, files);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    writeFiles(folder.path(), files);
    const SourceAnalysis analysis = analyseSource(folder.path());
    if (analysis.report.lines() != expected)
        qDebug().noquote() << analysis.report.lines().join(u'\n');
    QCOMPARE(analysis.report.lines(), expected);
}

void TestCheck::library_data()
{
    QTest::addColumn<Alter>("alter");
    QTest::addColumn<QStringList>("expected");

    // clang-format off
    QTest::newRow("healthy") << Alter([](LibraryFixture &) {}) << QStringList{};
    QTest::newRow("start-up conditions, all at once")
        << Alter([](LibraryFixture &f) {
               testsupport::setValue(*f.table(s("FeatureTable")), 0, s("BookNum"), 3);
               testsupport::setValue(*f.table(s("FeatureTable")), 0, s("LastUnit"), QVariant());
               wideNumbers(*f.table(s("BookTable")), s("TotalUnit"));
               testsupport::setValue(*f.table(s("BookTable")), 0, s("TotalUnit"), 40000);
           })
        << QStringList{
               s("error: FeatureTable row 1: LastUnit is empty (NULL); the program needs a value there"),
               s("error: BookTable: has 2 rows, fewer than the 3 books of FeatureTable's BookNum (set BookNum to the "
                 "number of books)")};
    // A reading that stops before the units still has its books' names measured.
    QTest::newRow("no unit table, a name too long for the window")
        << Alter([](LibraryFixture &f) {
               f.removeTable(s("UnitTable"));
               testsupport::setValue(*f.table(s("BookTable")), 0, s("BookName"), QString(90, u'B'));
           })
        << QStringList{s("error: UnitTable: the table UnitTable does not exist"),
                       s("warning: book 1: the book name \"%1\" is 961 pixels wide in ComboBook, which shows about 249: "
                         "its end is cut off (shorten it)")
                           .arg(QString(90, u'B'))};
    QTest::newRow("no books")
        << Alter([](LibraryFixture &f) { testsupport::setValue(*f.table(s("FeatureTable")), 0, s("BookNum"), 0); })
        << QStringList{s("error: FeatureTable row 1: BookNum is 0; a library needs at least one book")};
    QTest::newRow("a start unit the book lacks")
        << Alter([](LibraryFixture &f) { testsupport::setValue(*f.table(s("FeatureTable")), 0, s("LastUnit"), 5); })
        << QStringList{s("warning: FeatureTable row 1: LastUnit is 5, but book 1 \"First\" has 1 units (the program "
                         "opens that book on its unit 1 all the same)")};
    QTest::newRow("rows, columns and tables")
        << Alter([](LibraryFixture &f) {
               testsupport::setValue(*f.table(s("FeatureTable")), 0, s("LastBook"), 7);
               wideNumbers(*f.table(s("BookTable")), s("TotalUnit"));
               testsupport::setValue(*f.table(s("BookTable")), 0, s("TotalUnit"), 40000);
               testsupport::setValue(*f.table(s("BookTable")), 1, s("BookFeature"), s("Nowhere"));
               testsupport::dropColumn(*f.table(s("Book1Words")), s("Chinese"));
           })
        << QStringList{
               s("error: FeatureTable row 1: LastBook is 7, not one of the books 1..2 (the program starts on that book)"),
               s("error: BookTable row 1: TotalUnit holds 40000; the program reads numbers from -32768 to 32767"),
               s("error: Book1Words: has no column Chinese (its columns: WordID, UnitID, English)"),
               s("error: book 2 \"Second\": BookFeature names the word table \"Nowhere\", which does not exist")};
    QTest::newRow("words named by their places")
        << Alter([](LibraryFixture &f) {
               f.table(s("Book2Words"))->rows.push_back({3, 1, s("pear"), s("梨")});
               f.table(s("Book2Words"))->rows.push_back({4, 1, QString(), s("空")});
           })
        << QStringList{
               s("warning: book 2 \"Second\", unit 1 \"Unit 1\", word 2 \"pear\": the English text \"pear\" is in "
                 "this unit twice (also at book 2 \"Second\", unit 1 \"Unit 1\", word 1 \"pear\") (remove one of "
                 "them)"),
               s("note: book 2 \"Second\", unit 1 \"Unit 1\", word 3 \"\": the word has no English text, so it has "
                 "no picture or recording")};
    QTest::newRow("wrong password")
        << Alter([](LibraryFixture &f) { f.settingsPassword = s("nottheone"); })
        << QStringList{s("error: dbEnglishword.mdb: the library password does not open the database (give the password "
                         "with --password, or put it into lexivox.ini beside the database (key library/password))")};
    QTest::newRow("left clear by a crash")
        << Alter([](LibraryFixture &f) { f.scramble = false; })
        << QStringList{
               s("warning: dbEnglishword.mdb: lies in clear form, as a run that did not end left it (run "
                 "lexivox-library repair)"),
               s("warning: Pics/apple.jpg: lies in clear form, as a run that did not end left it (run lexivox-library "
                 "repair)"),
               s("warning: Pics/pear.jpg: lies in clear form, as a run that did not end left it (run lexivox-library "
                 "repair)"),
               s("warning: voice/apple.wav: lies in clear form, as a run that did not end left it (run "
                 "lexivox-library repair)"),
               s("warning: voice/pear.wav: lies in clear form, as a run that did not end left it (run lexivox-library "
                 "repair)")};
    QTest::newRow("what the program finds")
        << Alter([](LibraryFixture &f) {
               f.pictures.clear();
               f.addPicture(s("apple"));
               f.recordings = QStringList{s("apple"), s("pear")};
               f.pictureSuffix = s(".png");
           })
        << QStringList{
               s("warning: Pics/apple.png: is meant for \"apple\" (book 1 \"First\", unit 1 \"Unit 1\", word 1 \"apple\"), "
                 "but the program finds only .jpg files (convert it to a JPEG picture named \"apple.jpg\")"),
               s("note: book 2 \"Second\", unit 1 \"Unit 1\", word 1 \"pear\": \"pear\" has no picture (Pics/pear.jpg not "
                 "found)")};
    QTest::newRow("a near-miss and a Chinese name")
        << Alter([](LibraryFixture &f) {
               f.pictures.clear();
               f.addPicture(s("aple"));
               f.addPicture(s("梨"));
           })
        << QStringList{
               s("warning: Pics/aple.jpg: belongs to no word; its name is close to \"apple\" (book 1 \"First\", unit 1 "
                 "\"Unit 1\", word 1 \"apple\"), which has no picture (rename it apple.jpg)"),
               s("warning: Pics/梨.jpg: is named by the Chinese of \"pear\" (book 2 \"Second\", unit 1 \"Unit 1\", word 1 "
                 "\"pear\") (rename it pear.jpg)")};
    QTest::newRow("a picture twice, by letter case")
        << Alter([](LibraryFixture &f) { f.addPicture(s("APPLE")); })
        << QStringList{
               s("warning: Pics/apple.jpg: belongs to no word: \"apple\" (book 1 \"First\", unit 1 \"Unit 1\", word 1 "
                 "\"apple\") has Pics/APPLE.jpg, whose name differs from it only in letter case; the program takes "
                 "that one (remove the file that is not meant)")};
    QTest::newRow("a recording no sound card plays")
        << Alter([](LibraryFixture &f) { f.recordingBytes.insert(s("pear"), atRate(wav("pear"), 1)); })
        << QStringList{
               s("warning: voice/pear.wav: the recording of \"pear\" (book 2 \"Second\", unit 1 \"Unit 1\", word 1 "
                 "\"pear\") cannot be played: its format (1 Hz, 1 channel(s), 16-bit) is not one that sound cards play, so "
                 "it is never heard (save it again as a WAV recording)")};
    QTest::newRow("empty units and books beyond BookNum")
        << Alter([](LibraryFixture &f) {
               f.table(s("UnitTable"))->rows.push_back({9, 2, s("Empty")});
               f.table(s("BookTable"))->rows.push_back({3, s("Hidden"), 1, s("Book1Words")});
           })
        << QStringList{
               s("warning: book 2 \"Second\", unit 2 \"Empty\": has no words; choosing it shows an empty word area"),
               s("note: BookTable: has 1 rows after the first BookNum ones, which the program never shows: Hidden")};
    // clang-format on
}

void TestCheck::library()
{
    QFETCH(Alter, alter);
    QFETCH(QStringList, expected);
    LibraryFixture fixture =
        LibraryFixture::fromBooks({{QStringLiteral("First"),
                                    {{QStringLiteral("Unit 1"), {{QStringLiteral("apple"), QStringLiteral("苹果")}}}},
                                    {}},
                                   {QStringLiteral("Second"),
                                    {{QStringLiteral("Unit 1"), {{QStringLiteral("pear"), QStringLiteral("梨")}}}},
                                    {}}});
    fixture.addMediaForEveryWord();
    alter(fixture);
    QTemporaryDir folder;
    const auto written = fixture.write(folder.path());
    QVERIFY2(!written, written ? qPrintable(*written) : "");
    const auto before = testsupport::snapshot(folder.path());

    CheckReport report;
    const LibrarySettings settings = readLibrarySettings(folder.path(), QString());
    checkLibraryFolder(folder.path(), settings.password.value_or(QString()), 0, report);
    if (report.lines() != expected)
        qDebug().noquote() << report.lines().join(u'\n');
    QCOMPARE(report.lines(), expected);
    QCOMPARE(testsupport::filesChangedSince(before, folder.path()), QStringList{});
}

void TestCheck::libraryContent_data()
{
    QTest::addColumn<std::vector<testsupport::FixtureBook>>("books");
    QTest::addColumn<Alter>("alter");
    QTest::addColumn<QStringList>("content");
    QTest::addColumn<QStringList>("findings");
    QTest::addColumn<QList<int>>("part"); // book, unit, from unit; empty: the whole library

    using testsupport::FixtureBook;
    const std::vector<FixtureBook> two{
        {s("First"),
         {{s("U1"), {{s("apple"), s("苹果")}, {s("banana"), s("香蕉")}}}, {s("U2"), {{s("cherry"), s("樱桃")}}}},
         {}},
        {s("Second"), {{s("U1"), {{s("pear"), s("梨")}}}}, {}}};
    const auto reversed = [](const char *table) {
        return [table](LibraryFixture &f) {
            auto &rows = f.table(s(table))->rows;
            std::reverse(rows.begin(), rows.end());
        };
    };
    // clang-format off
    QTest::newRow("as written")
        << two << Alter([](LibraryFixture &) {})
        << QStringList{s("1 First / U1: apple banana"), s("1 First / U2: cherry"), s("2 Second / U1: pear")}
        << QStringList{} << QList<int>{};
    // A unit is its book's rows in the file's order, whatever their UnitID.
    QTest::newRow("rows in reverse order")
        << two << Alter([&](LibraryFixture &f) { reversed("UnitTable")(f); reversed("Book1Words")(f); })
        << QStringList{s("1 First / U2: banana apple"), s("1 First / U1: cherry"), s("2 Second / U1: pear")}
        << QStringList{} << QList<int>{};
    QTest::newRow("unit numbers no unit has")
        << two << Alter([](LibraryFixture &f) {
               testsupport::setValue(*f.table(s("Book1Words")), 0, s("UnitID"), QVariant());
               testsupport::setValue(*f.table(s("Book1Words")), 2, s("UnitID"), 7);
           })
        << QStringList{s("1 First / U1: banana"), s("1 First / U2: "), s("2 Second / U1: pear")}
        << QStringList{s("warning: book 1 \"First\", unit 2 \"U2\": has no words; choosing it shows an empty word "
                         "area")} << QList<int>{};
    // A table the one read cannot group is read query by query, as the program does.
    QTest::newRow("unit numbers as texts")
        << two << Alter([](LibraryFixture &f) {
               jet::TableSpec &words = *f.table(s("Book1Words"));
               words.columns[std::size_t(testsupport::columnIndex(words, s("UnitID")))] = {s("UnitID"), jet::WriteType::Text, 8};
               for (int row = 0; row < 3; ++row)
                   testsupport::setValue(words, row, s("UnitID"), testsupport::valueAt(words, row, s("UnitID")).toString());
           })
        << QStringList{s("1 First / U1: "), s("1 First / U2: "), s("2 Second / U1: pear")}
        << QStringList{s("error: book 1 \"First\": cannot read Book1Words: Column UnitID of table Book1Words in "
                         "dbEnglishword.mdb holds no numbers and cannot be compared with 1")} << QList<int>{};
    // Books that share a word table see the same rows for the same unit number.
    QTest::newRow("a word table shared by books apart")
        << std::vector<FixtureBook>{{s("A"), {{s("U1"), {{s("one"), s("一")}}}}, s("Shared")},
                                    {s("B"), {{s("U1"), {{s("two"), s("二")}}}}, {}},
                                    {s("C"), {{s("U1"), {{s("three"), s("三")}}}}, s("Shared")}}
        << Alter([](LibraryFixture &) {})
        << QStringList{s("1 A / U1: one three"), s("2 B / U1: two"), s("3 C / U1: one three")}
        << QStringList{} << QList<int>{};
    // A part: its book's units, and words for the part's units only; the other
    // book's broken table is never read.
    QTest::newRow("one unit of one book")
        << two << Alter([](LibraryFixture &f) { f.removeTable(s("Book2Words")); })
        << QStringList{s("1 First / U1: "), s("1 First / U2: cherry")} << QStringList{} << QList<int>{1, 2, 0};
    QTest::newRow("a book from its second unit")
        << two << Alter([](LibraryFixture &f) { f.removeTable(s("Book2Words")); })
        << QStringList{s("1 First / U1: "), s("1 First / U2: cherry")} << QStringList{} << QList<int>{1, 0, 2};
    // clang-format on
}

// The books, units and words a library reading gives: the units of book N
// are UnitTable's rows whose BookID is N, unit M's words the rows of the
// book's word table whose UnitID is M, in the file's order, as the program's
// own queries give them.
void TestCheck::libraryContent()
{
    QFETCH(std::vector<testsupport::FixtureBook>, books);
    QFETCH(Alter, alter);
    QFETCH(QStringList, content);
    QFETCH(QStringList, findings);
    QFETCH(QList<int>, part);
    LibraryFixture fixture = LibraryFixture::fromBooks(books);
    alter(fixture);
    QTemporaryDir folder;
    const auto written = fixture.write(folder.path());
    QVERIFY2(!written, written ? qPrintable(*written) : "");
    CheckReport report;
    const LibraryPart read = part.isEmpty() ? LibraryPart{} : LibraryPart{part[0], part[1], part[2]};
    const LibraryReading reading = readLibrary(folder.path(), testsupport::kFixturePassword, 0, report, read);
    QVERIFY(reading.opened);
    if (contentLines(reading.content) != content || report.lines() != findings)
        qDebug().noquote() << contentLines(reading.content).join(u'\n') << report.lines().join(u'\n');
    QCOMPARE(contentLines(reading.content), content);
    QCOMPARE(report.lines(), findings);

    // Read a book at a time: each book handed over whole, in order, once;
    // the reading keeps the names and captions, and finds the same.
    LibraryPart byBook = read;
    LibraryContent handed;
    handed.books.resize(reading.content.books.size());
    QList<int> order;
    byBook.eachBook = [&](int bookNumber, const ContentBook &book) {
        order.append(bookNumber);
        handed.books[std::size_t(bookNumber - 1)] = book;
    };
    CheckReport bookReport;
    const LibraryReading streamed = readLibrary(folder.path(), testsupport::kFixturePassword, 0, bookReport, byBook);
    QVERIFY(streamed.opened);
    for (std::size_t b = 0; b < handed.books.size(); ++b) {
        handed.books[b].name = streamed.content.books[b].name;
        if (!order.contains(int(b + 1)))
            QVERIFY(streamed.content.books[b].units.empty());
        for (const ContentUnit &unit : streamed.content.books[b].units)
            QVERIFY(unit.words.empty());
    }
    QVERIFY(std::is_sorted(order.begin(), order.end()));
    QCOMPARE(QSet<int>(order.begin(), order.end()).size(), order.size());
    QCOMPARE(contentLines(handed), content);
    QCOMPARE(bookReport.lines(), findings);
}

void TestCheck::bookByBook_data()
{
    QTest::addColumn<int>("keep");
    QTest::newRow("every finding kept") << 0;
    QTest::newRow("one of a kind kept") << 1;
    QTest::newRow("two of a kind kept") << 2;
}

// A library's check reads and checks it a book at a time, letting each
// book's words go: it finds what the checks of the whole library read at
// once find, in the same order and with the same counts, with findings of
// one kind in several books.
void TestCheck::bookByBook()
{
    QFETCH(int, keep);
    const QString longText(90, u'm');
    LibraryFixture fixture = LibraryFixture::fromBooks(
        {{s("First"),
          {{s("U1"), {{s("apple"), s("苹果")}, {s("apple"), s("苹果")}, {QString(), s("空")}}},
           {s("U2"), {{s("Kiwi"), s("猕猴桃")}, {s("plum"), s("李子")}}}},
          {}},
         {QString(90, u'B'),
          {{QString(90, u'C'), {{s("pear"), s("梨")}, {s("a/b"), s("斜")}, {s("pear"), s("梨")}}},
           {s("U2"), {{longText, s("长")}, {s("kiwi"), s("猕猴桃")}}}},
          {}},
         {s("Third"), {{s("U1"), {{s("fig"), QString(90, u'无')}, {s("fig"), s("无花果")}, {s("date"), s("枣")}}}}, {}}});
    for (const char *english : {"apple", "Kiwi", "pear", "fig"})
        fixture.addPicture(s(english));
    for (const char *english : {"apple", "plum", "fig"})
        fixture.addRecording(s(english));
    fixture.addPicture(s("KIWI"));  // a case twin of a word of book 1, also in book 2
    fixture.addPicture(s("dat"));   // a near-miss of a word of book 3
    fixture.addRecording(s("梨"));  // named by the Chinese of a word of book 2
    QTemporaryDir folder;
    const auto written = fixture.write(folder.path());
    QVERIFY2(!written, written ? qPrintable(*written) : "");

    CheckReport whole;
    whole.keepAtMost(keep);
    const LibraryReading reading = readLibrary(folder.path(), testsupport::kFixturePassword, 0, whole);
    QVERIFY(reading.opened);
    checkWords(reading.content, whole);
    checkTextFit(reading.content, whole);
    checkMedia(reading.content, folder.path(), FolderKind::Library, whole);

    CheckReport byBook;
    byBook.keepAtMost(keep);
    checkLibraryFolder(folder.path(), testsupport::kFixturePassword, 0, byBook);
    const auto asLines = [](const CheckReport &report) {
        QStringList lines;
        for (const Finding &f : report.findings())
            lines.append(QStringList{levelName(f.level), f.kind, f.where, f.message, f.hint}.join(u'|'));
        return lines;
    };
    if (asLines(byBook) != asLines(whole))
        qDebug().noquote() << asLines(byBook).join(u'\n') << "\n---\n" << asLines(whole).join(u'\n');
    QCOMPARE(asLines(byBook), asLines(whole));
    QCOMPARE(byBook.lines(1), whole.lines(1));
    QCOMPARE(byBook.summary(), whole.summary());
    // Findings of each of these kinds, in more than one book.
    for (const char *kind : {"duplicate", "no-picture", "no-recording", "near-miss"})
        QVERIFY2(whole.countKind(s(kind)) >= 2, kind);
    QVERIFY(whole.count(Level::Warning) > whole.countKind(s("duplicate")) + whole.countKind(s("near-miss")));
}

void TestCheck::warnsOfDamagedTablesItDoesNotRead()
{
    LibraryFixture fixture = LibraryFixture::oneUnit({{QStringLiteral("apple"), QStringLiteral("苹果")}});
    fixture.addMediaForEveryWord();
    fixture.tables.push_back(jet::TableSpec{QStringLiteral("Notes"),
                                            {jet::ColumnSpec{QStringLiteral("Note"), jet::WriteType::Text, 50}},
                                            {{QStringLiteral("left by a teacher")}}});
    QTemporaryDir folder;
    const auto written = fixture.write(folder.path());
    QVERIFY2(!written, written ? qPrintable(*written) : "");
    QByteArray bytes = testsupport::readBytes(testsupport::databasePath(folder.path()));
    QCOMPARE(testsupport::damageTableDefinition(bytes, QStringLiteral("Notes")), std::nullopt);
    QVERIFY(testsupport::writeBytes(testsupport::databasePath(folder.path()), bytes));

    CheckReport report;
    const LibrarySettings settings = readLibrarySettings(folder.path(), QString());
    checkLibraryFolder(folder.path(), settings.password.value_or(QString()), 0, report);
    const QStringList lines = report.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(QStringLiteral("warning: Notes: is damaged, but the program does not read it: ")) &&
                 lines[0].contains(QStringLiteral("table Notes: page ")),
             qPrintable(lines[0]));
}

void TestCheck::keptFindings_data()
{
    QTest::addColumn<QString>("sequence"); // a finding per letter: its kind; upper case a warning, '!' an error
    QTest::addColumn<int>("keep");
    QTest::addColumn<int>("perKind");
    QTest::addColumn<QString>("removed");
    // Per finding: words.tsv line N, library.ini line -N, or 0 for a place in
    // a library (all of them 0 when empty).
    QTest::addColumn<QList<int>>("lines");

    // clang-format off
    QTest::newRow("one kind far beyond")    << QString(50, u'a') << 10 << 3 << QString() << QList<int>{};
    QTest::newRow("kinds and levels mixed") << s("abAB!ab!aBbaaAbbA!ab") << 4 << 2 << QString() << QList<int>{};
    QTest::newRow("a kind removed")         << s("abAcaBcab!aacbab") << 3 << 1 << s("a") << QList<int>{};
    QTest::newRow("fewer than kept")        << s("abcab") << 10 << 1 << QString() << QList<int>{};
    QTest::newRow("lines out of order")     << s("aaaaaaaaaaaa") << 3 << 2 << QString()
                                            << QList<int>{9, 3, 7, 12, 1, 5, 2, 8, 11, 4, 6, 10};
    QTest::newRow("lines after places")     << s("aaaaaaa") << 2 << 2 << QString() << QList<int>{0, 0, 0, 7, 0, 3, 5};
    QTest::newRow("one line twice")         << s("aaaaaa") << 2 << 1 << QString() << QList<int>{4, 4, 2, 4, 2, 1};
    QTest::newRow("two files")              << s("aAaAaAaA") << 2 << 2 << QString()
                                            << QList<int>{5, -3, 2, 6, -1, 0, 4, -2};
    QTest::newRow("keep one")               << s("aaaaa") << 1 << 1 << QString() << QList<int>{0, 4, 6, 2, 3};
    QTest::newRow("removed, then kept")     << s("abababab") << 2 << 1 << s("b") << QList<int>{8, 7, 6, 5, 4, 3, 2, 1};
    // clang-format on
}

// A report that keeps only the first findings of each kind reads as one
// that keeps them all, counts included.
void TestCheck::keptFindings()
{
    QFETCH(QString, sequence);
    QFETCH(int, keep);
    QFETCH(int, perKind);
    QFETCH(QString, removed);
    QFETCH(QList<int>, lines);
    CheckReport all;
    CheckReport kept;
    kept.keepAtMost(keep);
    // The same, the findings it would not keep only counted.
    CheckReport counted;
    counted.keepAtMost(keep);
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        const QChar c = sequence[i];
        const Level level = c == u'!' ? Level::Error : c.isUpper() ? Level::Warning : Level::Note;
        const QString kind = c == u'!' ? s("e") : QString(c.toLower());
        const int line = lines.value(i);
        const QString where = line > 0   ? s("words.tsv line %1").arg(line)
                              : line < 0 ? s("library.ini line %1").arg(-line)
                                         : s("book 1, word %1").arg(i + 1);
        // What it says it would not keep, it does not keep.
        const bool keeps = kept.keeps(level, kind, where);
        const std::size_t before = kept.findings().size();
        const QString lastBefore = before > 0 ? kept.findings().back().message : QString();
        for (CheckReport *report : {&all, &kept})
            report->add(level, kind, where, s("finding %1").arg(i + 1));
        if (counted.keeps(level, kind, where))
            counted.add(level, kind, where, s("finding %1").arg(i + 1));
        else
            counted.addCounted(level, kind, 1);
        if (!keeps) {
            QCOMPARE(kept.findings().size(), before);
            QCOMPARE(kept.findings().back().message, lastBefore);
        }
        if (i == sequence.size() / 2 && !removed.isEmpty()) {
            for (CheckReport *report : {&all, &kept, &counted})
                report->removeKind(removed);
        }
    }
    if (!removed.isEmpty()) {
        for (CheckReport *report : {&all, &kept, &counted})
            report->removeKind(removed);
    }
    QVERIFY(kept.findings().size() <= all.findings().size());
    for (const CheckReport *report : {&kept, &counted}) {
        QCOMPARE(report->lines(perKind), all.lines(perKind));
        QCOMPARE(report->summary(), all.summary());
        for (const QString &kind : {s("a"), s("b"), s("c"), s("e")})
            QCOMPARE(report->countKind(kind), all.countKind(kind));
    }
}

// A picture and a database that are hard links to files outside the library:
// check names both as errors, with the fix; repair leaves both alone; the
// program would use the library read-only. Links inside the library are fine.
void TestCheck::filesLinkedFromOutside()
{
    LibraryFixture fixture =
        LibraryFixture::fromBooks({{s("First"), {{s("Unit 1"), {{s("apple"), s("苹果")}, {s("pear"), s("梨")}}}}, {}}});
    fixture.addMediaForEveryWord();
    fixture.scramble = true;
    QTemporaryDir root;
    const QString folder = root.filePath(s("library"));
    const auto written = fixture.write(folder);
    QVERIFY2(!written, written ? qPrintable(*written) : "");
    const auto link = [](const QString &from, const QString &to) {
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    const QString clear = root.filePath(s("clear.jpg"));
    const QByteArray jpeg = testsupport::makeJpeg(QSize(8, 8), s("outside"));
    QVERIFY(testsupport::writeBytes(clear, jpeg));
    QVERIFY(QFile::remove(testsupport::picturePath(folder, s("apple"))));
    QVERIFY(link(clear, testsupport::picturePath(folder, s("apple"))));
    QVERIFY(link(testsupport::recordingPath(folder, s("pear")), QDir(folder).filePath(s("voice/Pear.wav"))));

    // Repair makes nothing of the linked picture, which lies clear.
    QStringList changed;
    const auto repaired = repairLibrary(folder, &changed);
    QVERIFY2(!repaired, repaired ? qPrintable(repaired->message) : "");
    QCOMPARE(changed, QStringList{});
    QCOMPARE(testsupport::readBytes(clear), jpeg);

    QVERIFY(link(testsupport::databasePath(folder), root.filePath(s("copy.mdb"))));
    const QByteArray database = testsupport::readBytes(testsupport::databasePath(folder));
    CheckReport report;
    const LibrarySettings settings = readLibrarySettings(folder, QString());
    checkLibraryFolder(folder, settings.password.value_or(QString()), 0, report);
    const QStringList errors = report.lines().filter(QRegularExpression(s("^error: ")));
    QCOMPARE(errors,
             (QStringList{s("error: dbEnglishword.mdb: has 2 names (hard links), only 1 of them in this library: the "
                            "program uses the library read-only (copy the file into the library instead of linking "
                            "it)"),
                          s("error: Pics/apple.jpg: has 2 names (hard links), only 1 of them in this library: the "
                            "program never makes it clear, so its word shows no picture (copy the file into the "
                            "library instead of linking it)")}));
    QVERIFY(repairLibrary(folder, &changed));
    QCOMPARE(testsupport::readBytes(testsupport::databasePath(folder)), database);

    const auto opened = folder::LibraryFolder::open(folder);
    QVERIFY(opened);
    folder::AccessCheck access(*opened.value());
    const folder::AccessDecision decision = access.wait();
    QCOMPARE(decision.mode, folder::AccessMode::ReadOnly);
    QVERIFY2(decision.reason.contains(s("dbEnglishword.mdb")) && decision.reason.contains(s("hard links")),
             qPrintable(decision.reason));
}

void TestCheck::filesTooLarge_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size"); // made that long, sparse
    QTest::addColumn<QString>("expected");

    constexpr qint64 kMB = qint64(1) << 20;
    // clang-format off
    QTest::newRow("picture") << s("Pics/apple.jpg") << 64 * kMB + 1
                             << s("warning: Pics/apple.jpg: the picture of \"apple\" (book 1 \"First\", unit 1 \"Unit "
                                  "1\", word 1 \"apple\") is 67108865 bytes, more than the 64 MB the program shows: "
                                  "its word shows no picture (save it again as a smaller JPEG picture)");
    QTest::newRow("recording") << s("voice/apple.wav") << 16384 * kMB
                               << s("warning: voice/apple.wav: the recording of \"apple\" (book 1 \"First\", unit 1 "
                                    "\"Unit 1\", word 1 \"apple\") is 17179869184 bytes, more than the 256 MB the "
                                    "program plays: its word plays no recording (save it again as a shorter WAV "
                                    "recording)");
    QTest::newRow("database") << s("dbEnglishword.mdb") << 3072 * kMB
                              << s("error: dbEnglishword.mdb: is 3221225472 bytes, more than the 2 GB a Jet database "
                                   "can hold; the program refuses it");
    // clang-format on
}

// Files larger than the program reads are named by their size, and not read.
void TestCheck::filesTooLarge()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, expected);
    LibraryFixture fixture = LibraryFixture::fromBooks({{s("First"), {{s("Unit 1"), {{s("apple"), s("苹果")}}}}, {}}});
    fixture.addMediaForEveryWord();
    QTemporaryDir folder;
    const auto written = fixture.write(folder.path());
    QVERIFY2(!written, written ? qPrintable(*written) : "");
    QVERIFY(QFile::resize(QDir(folder.path()).filePath(name), size));

    CheckReport report;
    const LibrarySettings settings = readLibrarySettings(folder.path(), QString());
    checkLibraryFolder(folder.path(), settings.password.value_or(QString()), 0, report);
    QCOMPARE(report.lines(), QStringList{expected});
}

// Status 0 allows notes, 1 stands for a warning, an error or a folder that is neither kind, and 2
// for a wrong command line. An empty firstLine means that the output is not compared.
void TestCheck::exitStatus_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("firstLine");
    // The word has neither picture nor recording, which is worth a note and no more.
    const Files noteOnly{{s("words.tsv"), kHeader + "B\tU\tred\t红\n"}};
    // clang-format off
    QTest::newRow("notes only")  << noteOnly << QStringList{} << 0 << s("is a source folder");
    // The repeated word is a warning, and that is enough to turn the status from 0 to 1.
    QTest::newRow("a warning")   << Files{{s("words.tsv"), kHeader + "B\tU\tred\t红\nB\tU\tred\t红\n"}}
                                 << QStringList{} << 1 << s("is a source folder");
    QTest::newRow("an error")    << Files{{s("words.tsv"), "book,unit\n"}} << QStringList{} << 1
                                 << s("is a source folder");
    QTest::newRow("neither")     << Files{{s("notes.txt"), "x"}} << QStringList{} << 1 << s("");
    // The folder is the one that gives 0 above, so the 2 comes from the option alone.
    QTest::newRow("unknown option") << noteOnly << QStringList{s("--frob")} << 2 << s("");
    // clang-format on
}

void TestCheck::exitStatus()
{
    QFETCH(Files, files);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, firstLine);
    QTemporaryDir folder;
    writeFiles(folder.path(), files);
    QProcess tool;
    tool.start(toolPath(), QStringList{QStringLiteral("check"), folder.path()} + arguments);
    // This also fails if the tool could not be started, for instance because it was not built.
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), status);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    // Just the end of the line is compared: the temporary folder has a different name on each run,
    // so a line that names it cannot be expected word for word.
    if (!firstLine.isEmpty())
        QVERIFY2(out.section(u'\n', 0, 0).endsWith(firstLine), qPrintable(out));
    // The usage text belongs on the error output, not among the findings on standard output.
    if (status == 2)
        QVERIFY(
            QString::fromUtf8(tool.readAllStandardError()).contains(QStringLiteral("Usage: lexivox-library check")));
}

// How the word list was read: in plain words, the figures only with --verbose.
void TestCheck::wordListSummary_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("summary");
    // clang-format off
    QTest::newRow("plain")
        << QStringList{}
        << s("words.csv read as GBK (简体中文 Windows), as Excel and WPS save it in China; separated "
             "by semicolons");
    QTest::newRow("--verbose")
        << QStringList{s("--verbose")}
        << s("words.csv read as GBK/GB18030 (it is not valid UTF-8 (from line 2), the whole file "
             "decodes as GB18030 and 3 of its 3 two-byte characters lie in A1-FE as Chinese text "
             "does), separated by semicolons (it splits the header line into the columns)");
    // clang-format on
}

void TestCheck::wordListSummary()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, summary);
    QTemporaryDir folder;
    QStringEncoder gbk("GB18030");
    writeFiles(folder.path(),
               {{s("words.csv"), gbk.encode(s("book;unit;english;chinese\nB;U;red;红色\nB;U;cat;猫\n"))}});
    QProcess tool;
    tool.start(toolPath(), QStringList{QStringLiteral("check"), folder.path()} + arguments);
    QVERIFY(tool.waitForFinished(60000));
    const QStringList out = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    QVERIFY(out.size() > 1);
    QCOMPARE(out[1], summary);
}

// The same findings in a Chinese locale, in Chinese.
void TestCheck::inChinese_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("expected"); // the lines after the summary of the word list
    // clang-format off
    QTest::newRow("swapped columns")
        << Files{{s("words.tsv"), kHeader + "B\tU\t红色\tred\nB\tU\t蓝色\tblue\n"}}
        << QStringList{s("错误: words.tsv 第 1 行: “english”列中是中文：第 2 行 \"红色\"，第 3 行 \"蓝色\"；是不是两列写反了？ "
                         "(“chinese”列中没有中文（第 2 行 \"red\"，第 3 行 \"blue\"）：请在表头行中对调 english 和 chinese "
                         "两个列名)"),
                       s("错误：1，警告：0，提示：0")};
    QTest::newRow("header lacks a column")
        << Files{{s("words.csv"), "册;单元;英文\n第一册;第一课;red\n"}}
        << QStringList{s("错误: words.csv 第 1 行: 表头没有“中文”列 (请加一列，列名为 chinese、中文、释义、意思 或 中文意思)"),
                       s("错误：1，警告：0，提示：0")};
    QTest::newRow("picture named in Chinese")
        << Files{{s("words.tsv"), kHeader + "B\tU\tred\t红色\n"}, {s("pictures/红色.png"), "png"},
                 {s("recordings/red.wav"), wav("red")}}
        << QStringList{s("警告: pictures/红色.png: 是以 \"red\"（words.tsv 第 2 行）的中文命名的 (请改名为 red.png)"),
                       s("错误：0，警告：1，提示：0")};
    // clang-format on
}

void TestCheck::inChinese()
{
    QFETCH(Files, files);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    writeFiles(folder.path(), files);
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("LC_ALL"), s("zh_CN.UTF-8"));
    environment.insert(s("LANG"), s("zh_CN.UTF-8"));
    environment.remove(s("LANGUAGE"));
    tool.setProcessEnvironment(environment);
    tool.start(toolPath(), QStringList{QStringLiteral("check"), folder.path()});
    QVERIFY(tool.waitForFinished(60000));
    QStringList out = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(out.size() > 2, qPrintable(out.join(u'\n')));
    QCOMPARE(out.mid(2), expected);
}

// A list with many findings of one kind shows a few dozen of them, then a count.
void TestCheck::manyOfOneKind()
{
    QByteArray list = kHeader;
    for (int i = 0; i < 45; ++i)
        list += "B\tU\tword" + QByteArray::number(i) + "\n";
    QTemporaryDir folder;
    writeFiles(folder.path(), {{s("words.tsv"), list}});
    const QStringList lines = analyseSource(folder.path()).report.lines();
    // The closing count does not contain this phrase, so the filter leaves it out and the size is
    // that of the findings shown.
    const QStringList fieldErrors = lines.filter(s("fields separated by tabs"));
    QCOMPARE(fieldErrors.size(), 30);
    QCOMPARE(fieldErrors.first(), s("error: words.tsv line 2: the line has 3 fields separated by tabs; expected 4 "
                                    "separated by tabs"));
    // The 30 lines shown and the 15 counted here make up the 45 faults, so none is dropped without
    // a trace.
    QVERIFY(lines.contains(s("error: ... and 15 more like the last 30")));
}

// Creates the application object before the tests run; which class it is depends on the Qt modules
// the test is built with.
QTEST_MAIN(TestCheck)
#include "tst_Check.moc"
