#include "authoring/WordList.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace lexivox;
using namespace lexivox::authoring;

namespace {

using Files = QMap<QString, QByteArray>;

QByteArray gbk(const char *utf8)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(QString::fromUtf8(utf8));
}

QByteArray utf16(const char *utf8, bool bigEndian)
{
    QStringEncoder encoder(bigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE);
    return (bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) + encoder.encode(QString::fromUtf8(utf8));
}

QString tsv()
{
    return kTsvWordListFileName;
}
QString csv()
{
    return kCsvWordListFileName;
}

// Each word as "book|unit|english|chinese@line", the header left out.
QStringList wordsOf(const WordList &list)
{
    QStringList words;
    for (std::size_t i = 1; i < list.records.size(); ++i)
        words.append(list.records[i].fields.join(u'|') + u'@' + QString::number(list.records[i].line));
    return words;
}

} // namespace

class TestWordList : public QObject
{
    Q_OBJECT

private slots:
    void readsSourceFolders_data();
    void readsSourceFolders();
    void summaryInPlainWords_data();
    void summaryInPlainWords();
    void encodingNames();
};

void TestWordList::readsSourceFolders_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("encoding"); // --encoding, or empty
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("described"); // part of the summary line
    QTest::addColumn<QString>("error");     // part of the error, or empty

    const QByteArray gbkSemicolons = gbk("book;unit;english;chinese\r\n"
                                         "三年级上册;Unit 1 水果;apple;苹果\r\n"
                                         "三年级上册;Unit 1 水果;\"ice cream; vanilla\";香草冰淇淋\r\n"
                                         ";;;\r\n"
                                         "三年级上册;Unit 2 颜色;red;红色\r\n");
    const QStringList gbkWords = {QStringLiteral("三年级上册|Unit 1 水果|apple|苹果@2"),
                                  QStringLiteral("三年级上册|Unit 1 水果|ice cream; vanilla|香草冰淇淋@3"),
                                  QStringLiteral("三年级上册|Unit 2 颜色|red|红色@5")};
    const char *const unicodeText = "book\tunit\tenglish\tchinese\r\n"
                                    "Grade 3\tFruit\tapple\t苹果\r\n"
                                    "Grade 3\tFruit\tcafé\t咖啡馆\r\n";
    const QStringList unicodeWords = {QStringLiteral("Grade 3|Fruit|apple|苹果@2"),
                                      QStringLiteral("Grade 3|Fruit|café|咖啡馆@3")};

    // clang-format off
    QTest::newRow("tsv, UTF-8, LF")
        << Files{{tsv(), "book\tunit\tenglish\tchinese\nA\tU\tapple\t苹果\n\nA\tU\t a\\tb \t香蕉\\蕉\n"}} << QString()
        << QStringList{QStringLiteral("A|U|apple|苹果@2"), QStringLiteral("A|U| a\tb |香蕉\\蕉@4")}
        << QStringLiteral("words.tsv read as UTF-8 (the whole file is valid UTF-8), separated by tabs")
        << QString();
    QTest::newRow("tsv, UTF-8 with BOM, CRLF")
        << Files{{tsv(), "\xEF\xBB\xBF" "Book\tUnit\tEnglish\tChinese\r\nA\tU\tapple\t苹果\r\n"}} << QString()
        << QStringList{QStringLiteral("A|U|apple|苹果@2")}
        << QStringLiteral("UTF-8 (its byte order mark says UTF-8)") << QString();
    QTest::newRow("csv, UTF-8, commas, quotes")
        << Files{{csv(), "\xEF\xBB\xBF" "book,unit,english,chinese\r\n"
                         "Grade 3,\"Unit 1, Fruit\",apple,苹果\r\n"
                         "Grade 3,\"Unit 1, Fruit\",\"say \"\"hi\"\"\",说“你好”\r\n"
                         ",,,\r\n"
                         "Grade 3,Unit 2,a\\tb,\"\"\r\n"}} << QString()
        << QStringList{QStringLiteral("Grade 3|Unit 1, Fruit|apple|苹果@2"),
                       QStringLiteral("Grade 3|Unit 1, Fruit|say \"hi\"|说“你好”@3"),
                       QStringLiteral("Grade 3|Unit 2|a\\tb|@5")}
        << QStringLiteral("separated by commas (it splits the header line") << QString();
    QTest::newRow("fields end only at a separator or a line end")
        << Files{{tsv(), "book\tunit\tenglish\tchinese\nA\tU\tap\rple\"\t\"苹\\n果\r\n\tU\t\t\n"}} << QString()
        << QStringList{QStringLiteral("A|U|ap\rple\"|\"苹\n果@2"), QStringLiteral("|U||@3")}
        << QStringLiteral("separated by tabs") << QString();
    QTest::newRow("csv: a quote inside a field, text after a closing quote")
        << Files{{csv(), "book,unit,english,chinese\nA,U \"1\",\"ice\" cream,\"\"\"苹\"\"\"果\n"}} << QString()
        << QStringList{QStringLiteral("A|U \"1\"|ice cream|\"苹\"果@2")}
        << QStringLiteral("separated by commas") << QString();
    QTest::newRow("csv, GBK, semicolons (Chinese spreadsheet)")
        << Files{{csv(), gbkSemicolons}} << QString() << gbkWords
        << QStringLiteral("words.csv read as GBK/GB18030 (it is not valid UTF-8 (from line 2), the whole file "
                          "decodes as GB18030 and 30 of its 30 two-byte characters lie in A1-FE")
        << QString();
    QTest::newRow("csv, GBK, forced")
        << Files{{csv(), gbkSemicolons}} << QStringLiteral("GBK") << gbkWords
        << QStringLiteral("GBK/GB18030 (--encoding says so), separated by semicolons") << QString();
    QTest::newRow("csv, GBK, forced UTF-8")
        << Files{{csv(), gbkSemicolons}} << QStringLiteral("utf-8") << QStringList() << QString()
        << QStringLiteral("words.csv line 2: the text is not valid UTF-8 (as --encoding asks)");
    QTest::newRow("tsv, UTF-16 LE (Excel's Unicode text)")
        << Files{{tsv(), utf16(unicodeText, false)}} << QString() << unicodeWords
        << QStringLiteral("UTF-16 (its byte order mark says UTF-16, little-endian)") << QString();
    QTest::newRow("csv, UTF-16 BE, tabs")
        << Files{{csv(), utf16(unicodeText, true)}} << QString() << unicodeWords
        << QStringLiteral("UTF-16 (its byte order mark says UTF-16, big-endian), separated by tabs") << QString();
    QTest::newRow("UTF-16 without BOM")
        << Files{{tsv(), utf16(unicodeText, false).mid(2)}} << QString() << QStringList() << QString()
        << QStringLiteral("words.tsv line 1: the text holds NUL bytes");
    QTest::newRow("UTF-16 without BOM, forced")
        << Files{{tsv(), utf16(unicodeText, false).mid(2)}} << QStringLiteral("utf-16") << unicodeWords
        << QStringLiteral("UTF-16 (--encoding says so)") << QString();
    QTest::newRow("Western ANSI is not GBK")
        << Files{{csv(), "book,unit,english,chinese\nA,U,na\xEFve,naive\nA,U,Z\xFCrich,Zurich\n"}} << QString()
        << QStringList() << QString()
        << QStringLiteral("words.csv line 2: the text is not valid UTF-8 and does not look like GBK: only 0 of its "
                          "2 two-byte characters");
    QTest::newRow("UTF-8 with a GBK line")
        << Files{{tsv(), QByteArray("book\tunit\tenglish\tchinese\nA\tU\tapple\t苹果\nA\tU\tpear\t梨子\n"
                                    "A\tU\tbanana\t香蕉\nA\tU\tgrape\t") + gbk("葡萄\n")}} << QString()
        << QStringList() << QString()
        << QStringLiteral("words.tsv line 5: the text is not valid UTF-8 and does not look like GBK");
    QTest::newRow("GBK broken")
        << Files{{csv(), gbk("book,unit,english,chinese\nA,U,apple,苹果\n") + "A,U,pear,\x81\x20\n"}} << QString()
        << QStringList() << QString()
        << QStringLiteral("words.csv line 2: the text is not valid UTF-8 nor GBK/GB18030 (line 3 does not decode)");
    QTest::newRow("line break in a cell")
        << Files{{csv(), "book,unit,english,chinese\nA,U,apple,\"苹果\n(红色)\"\nA,U,pear,梨\n"}} << QString()
        << QStringList() << QString()
        << QStringLiteral("words.csv line 2: a quoted field holds a line break");
    QTest::newRow("csv header with other names (the header check comes later)")
        << Files{{csv(), "Buch;Einheit;Englisch;Chinesisch\nA;U;apple;苹果\n"}} << QString()
        << QStringList{QStringLiteral("A|U|apple|苹果@2")}
        << QStringLiteral("separated by semicolons (the header line has more of them)") << QString();
    QTest::newRow("both lists")
        << Files{{tsv(), "book\tunit\tenglish\tchinese\n"}, {csv(), "book,unit,english,chinese\n"}} << QString()
        << QStringList() << QString() << QStringLiteral("holds both words.tsv and words.csv");
    QTest::newRow("no list")
        << Files{{QStringLiteral("words.txt"), "book\tunit\tenglish\tchinese\n"}} << QString()
        << QStringList() << QString() << QStringLiteral("neither words.tsv nor words.csv exists");
    QTest::newRow("tsv with commas is read with tabs")
        << Files{{tsv(), "book,unit,english,chinese\nA,U,apple,苹果\n"}} << QString()
        << QStringList{QStringLiteral("A,U,apple,苹果@2")} << QStringLiteral("separated by tabs") << QString();
    // clang-format on
}

void TestWordList::readsSourceFolders()
{
    QFETCH(Files, files);
    QFETCH(QString, encoding);
    QFETCH(QStringList, words);
    QFETCH(QString, described);
    QFETCH(QString, error);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(folder.filePath(it.key()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
    std::optional<TextEncoding> forced;
    if (!encoding.isEmpty()) {
        forced = textEncodingFromName(encoding);
        QVERIFY(forced);
    }
    CheckReport report;
    const auto list = readWordListFile(folder.path(), forced, report);
    QString problem;
    if (report.hasErrors()) {
        const Finding &first = report.findings().front();
        problem = first.where + QStringLiteral(": ") + first.message;
    }
    if (!error.isEmpty()) {
        QVERIFY2(problem.contains(error), qPrintable(problem));
        return;
    }
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(list);
    QCOMPARE(wordsOf(*list), words);
    QVERIFY2(list->description(true).contains(described), qPrintable(list->description(true)));
}

// The summary names the encoding as the teacher's programs do, without figures.
void TestWordList::summaryInPlainWords_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("summary");
    const char *const words = "book,unit,english,chinese\nA,U,apple,苹果\n";
    // clang-format off
    QTest::newRow("GBK") << csv() << gbk("book;unit;english;chinese\n三年级;Unit 1;apple;苹果\n")
        << QStringLiteral("words.csv read as GBK (简体中文 Windows), as Excel and WPS save it in China; separated by "
                          "semicolons");
    QTest::newRow("UTF-8 with its mark") << csv() << QByteArray("\xEF\xBB\xBF") + words
        << QStringLiteral("words.csv read as UTF-8, marked so at its start, as Excel saves \"CSV UTF-8\"; separated "
                          "by commas");
    QTest::newRow("UTF-8") << csv() << QByteArray(words)
        << QStringLiteral("words.csv read as UTF-8; separated by commas");
    QTest::newRow("ASCII") << tsv() << QByteArray("book\tunit\tenglish\tchinese\nA\tU\tapple\tpingguo\n")
        << QStringLiteral("words.tsv read as plain English letters (ASCII), which read the same in every encoding; "
                          "separated by tabs");
    QTest::newRow("UTF-16") << tsv() << utf16("book\tunit\tenglish\tchinese\nA\tU\tapple\t苹果\n", false)
        << QStringLiteral("words.tsv read as Unicode (UTF-16), as Excel saves \"Unicode text\"; separated by tabs");
    // clang-format on
}

void TestWordList::summaryInPlainWords()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, summary);
    QTemporaryDir folder;
    QFile out(folder.filePath(file));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    CheckReport report;
    const auto list = readWordListFile(folder.path(), std::nullopt, report);
    QVERIFY(list);
    QCOMPARE(list->description(), summary);
    QVERIFY(!list->description().contains(QStringLiteral("A1-FE")));
}

void TestWordList::encodingNames()
{
    QCOMPARE(textEncodingFromName(QStringLiteral("UTF8")), TextEncoding::Utf8);
    QCOMPARE(textEncodingFromName(QStringLiteral("utf-16")), TextEncoding::Utf16);
    QCOMPARE(textEncodingFromName(QStringLiteral("gb2312")), TextEncoding::Gb18030);
    QCOMPARE(textEncodingFromName(QStringLiteral("latin-1")), std::nullopt);
}

QTEST_GUILESS_MAIN(TestWordList)
#include "tst_WordList.moc"
