// The word sheet of a library built by the tool, rendered with pdftoppm and
// read back with pdftotext: every word of the unit with its picture, captions
// and page numbers on A4 pages.
#include "authoring/WordSheet.h"
#include "tools/LibraryBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lexivox;
using namespace lexivox::authoring;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString output(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The colour each word's picture has, distinct and far from black, white and grey.
QRgb colourOf(int word)
{
    return QColor::fromHsv((word * 47) % 360, 255, 230).rgb();
}

bool pageShows(const QImage &page, QRgb colour)
{
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) {
            const QRgb p = page.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 12 && std::abs(qGreen(p) - qGreen(colour)) < 12 &&
                std::abs(qBlue(p) - qBlue(colour)) < 12)
                return true;
        }
    return false;
}

struct Word
{
    QString english;
    QString chinese;
};

} // namespace

class TestWordSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unitSheet_data();
    void unitSheet();
    void faces_data();
    void faces();
    void refusesWhatIsNotThere();

private:
    QTemporaryDir m_dir;
    QString m_library;
    std::vector<Word> m_unit1; // 14 words: two pages
};

void TestWordSheet::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString source = m_dir.filePath(QStringLiteral("source"));
    m_library = m_dir.filePath(QStringLiteral("library"));
    const QStringList chinese = {QStringLiteral("苹果"), QStringLiteral("香蕉"), QStringLiteral("梨"),
                                 QStringLiteral("葡萄"), QStringLiteral("西瓜"), QStringLiteral("橙子"),
                                 QStringLiteral("桃子"), QStringLiteral("草莓"), QStringLiteral("柠檬"),
                                 QStringLiteral("樱桃"), QStringLiteral("芒果"), QStringLiteral("菠萝"),
                                 QStringLiteral("椰子"), QStringLiteral("李子")};
    QVERIFY(QDir().mkpath(QDir(source).filePath(QStringLiteral("pictures"))));
    QByteArray words = "book\tunit\tenglish\tchinese\n";
    for (int i = 0; i < 14; ++i) {
        const Word word{QStringLiteral("fruit%1").arg(i + 1), chinese[i]};
        m_unit1.push_back(word);
        words += (QStringLiteral("三年级上册\tUnit 1 水果\t") + word.english + u'\t' + word.chinese + u'\n').toUtf8();
        QImage picture(120 + 10 * i, 90, QImage::Format_RGB32);
        picture.fill(colourOf(i));
        QVERIFY(picture.save(QDir(source).filePath(QStringLiteral("pictures/%1.png").arg(word.english))));
    }
    words += "三年级上册\tUnit 2 颜色\tred\t红色\n三年级上册\tUnit 2 颜色\tblue\t蓝色\n";
    QVERIFY(writeFile(QDir(source).filePath(QStringLiteral("words.tsv")), words));
    tools::LibraryBuilder builder(source);
    const auto error = builder.build(m_library);
    QVERIFY2(!error, error ? qPrintable(error->message) : "");
}

void TestWordSheet::unitSheet_data()
{
    QTest::addColumn<int>("book");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("pages");

    // clang-format off
    QTest::newRow("unit 1 of book 1") << 1 << 1 << 2;
    QTest::newRow("the whole library") << 0 << 0 << 3;
    // clang-format on
}

void TestWordSheet::unitSheet()
{
    QFETCH(int, book);
    QFETCH(int, unit);
    QFETCH(int, pages);

    const QString pdf = m_dir.filePath(QStringLiteral("sheet-%1-%2.pdf").arg(book).arg(unit));
    CheckReport report;
    const Result<int> written =
        writeLibrarySheet(m_library, tools::kDefaultLibraryPassword, 0, {book, unit}, pdf, report);
    QVERIFY2(written, written ? "" : qPrintable(written.error().message + u'\n' + report.lines().join(u'\n')));
    QCOMPARE(written.value(), pages);

    // A4 pages, as pdftoppm draws them.
    bool ok = false;
    const QString prefix = m_dir.filePath(QStringLiteral("page-%1-%2").arg(book).arg(unit));
    output(QStringLiteral("pdftoppm"),
           {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), pdf, prefix}, &ok);
    QVERIFY(ok);
    std::vector<QImage> rendered;
    for (int p = 1; p <= pages; ++p) {
        QImage page(QStringLiteral("%1-%2.png").arg(prefix).arg(p));
        QVERIFY2(!page.isNull(), qPrintable(QStringLiteral("page %1 not rendered").arg(p)));
        QVERIFY(qAbs(double(page.height()) / page.width() - 297.0 / 210.0) < 0.01);
        rendered.push_back(page);
    }
    QVERIFY(!QFileInfo::exists(QStringLiteral("%1-%2.png").arg(prefix).arg(pages + 1)));

    // Every word of unit 1 on its page: picture, English, Chinese; the caption and page number.
    for (int p = 1; p <= pages; ++p) {
        const QString text = output(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"), QString::number(p),
                                     pdf, QStringLiteral("-")},
                                    &ok);
        QVERIFY(ok);
        // The page number on a line of its own (pdftotext may drop the blanks).
        const QRegularExpression pageNumber(QStringLiteral("^ *%1 */ *%2 *$").arg(p).arg(pages),
                                            QRegularExpression::MultilineOption);
        QVERIFY2(text.contains(pageNumber), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("三年级上册")), qPrintable(text));
        if (p > 2) {
            QVERIFY2(text.contains(QStringLiteral("Unit 2 颜色")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("red")) && text.contains(QStringLiteral("蓝色")));
            continue;
        }
        QVERIFY2(text.contains(QStringLiteral("Unit 1 水果")), qPrintable(text));
        for (std::size_t i = 0; i < m_unit1.size(); ++i) {
            const bool here = int(i) / kWordsPerPage == p - 1;
            const QString english = m_unit1[i].english + u'\n';
            QCOMPARE(text.contains(english), here);
            QCOMPARE(text.contains(m_unit1[i].chinese), here);
            QVERIFY2(
                pageShows(rendered[std::size_t(p - 1)], colourOf(int(i))) == here,
                qPrintable(QStringLiteral("picture of %1 on page %2: %3").arg(m_unit1[i].english).arg(p).arg(!here)));
        }
    }
}

// Each span of text in the PDF as pdftohtml reads it back: Latin text in the
// Latin face, Chinese in the Kai face, in the headings as with the words.
void TestWordSheet::faces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("face");
    // clang-format off
    QTest::newRow("the unit's Latin part") << QStringLiteral("Unit 2") << QStringLiteral("LiberationSans");
    QTest::newRow("the unit's Chinese part") << QStringLiteral("颜色") << QStringLiteral("Kai");
    QTest::newRow("the book") << QStringLiteral("三年级上册") << QStringLiteral("Kai");
    QTest::newRow("an English word") << QStringLiteral("blue") << QStringLiteral("LiberationSans");
    QTest::newRow("a Chinese word") << QStringLiteral("蓝色") << QStringLiteral("Kai");
    // clang-format on
}

void TestWordSheet::faces()
{
    QFETCH(QString, text);
    QFETCH(QString, face);
    const QString pdf = m_dir.filePath(QStringLiteral("faces.pdf"));
    if (!QFileInfo::exists(pdf)) {
        CheckReport report;
        const Result<int> written =
            writeLibrarySheet(m_library, tools::kDefaultLibraryPassword, 0, {1, 2}, pdf, report);
        QVERIFY2(written, written ? "" : qPrintable(written.error().message));
    }
    bool ok = false;
    const QString xml = output(QStringLiteral("pdftohtml"),
                               {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-stdout"), pdf}, &ok);
    QVERIFY(ok);
    QHash<QString, QString> families; // font id -> family
    const QRegularExpression fontspec(QStringLiteral("<fontspec id=\"(\\d+)\"[^>]* family=\"([^\"]*)\""));
    for (auto it = fontspec.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        families.insert(match.captured(1), match.captured(2));
    }
    // The spans that hold the text: each must be in the face, and one at least.
    const QRegularExpression span(QStringLiteral("<text [^>]*font=\"(\\d+)\"[^>]*>([^<]*)</text>"));
    QStringList found;
    for (auto it = span.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(2).contains(text))
            found.append(families.value(match.captured(1)));
    }
    QVERIFY2(!found.isEmpty(), qPrintable(xml));
    for (const QString &family : std::as_const(found))
        QVERIFY2(family.contains(face, Qt::CaseInsensitive), qPrintable(text + QStringLiteral(": ") + family));
}

void TestWordSheet::refusesWhatIsNotThere()
{
    const QString pdf = m_dir.filePath(QStringLiteral("none.pdf"));
    for (const SheetOptions &options : {SheetOptions{2, 0}, SheetOptions{1, 3}, SheetOptions{0, 1}}) {
        CheckReport report;
        const Result<int> written =
            writeLibrarySheet(m_library, tools::kDefaultLibraryPassword, 0, options, pdf, report);
        QVERIFY(!written);
        QVERIFY(!QFileInfo::exists(pdf));
    }
}

QTEST_MAIN(TestWordSheet)
#include "tst_WordSheet.moc"
