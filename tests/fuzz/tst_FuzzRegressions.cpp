// Every input that ever crashed or hung the reader, with the error it gives now,
// and the fuzzer's seeds, which must read without one.
#include "ReadEverything.h"
#include "SeedCorpus.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lexivox;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(lexivox::ErrorKind)

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    void foundInputsGiveTheirError_data();
    void foundInputsGiveTheirError();
    void seedsReadWhole();
};

void TestFuzzRegressions::foundInputsGiveTheirError_data()
{
    QTest::addColumn<QString>("file"); // under tests/data/fuzz
    QTest::addColumn<ErrorKind>("kind");
    QTest::addColumn<QString>("message"); // %1: the file's path

    // Found by the fuzzer and by mutation from outside (page 2, the catalog's
    // definition: the row of its usage map at byte 55, and the cells of a
    // catalog row; each file is named for the row or page it points at);
    // libmdb used to follow them and crash.
    auto row = [](const char *file, const QString &detail) {
        QTest::newRow(file) << QString::fromLatin1(file) + u".mdb"_s << ErrorKind::NotJetFile
                            << u"The database file %1 is damaged: "_s + detail;
    };
    // clang-format off
    row("jet3-catalog-map-row-248", u"its catalog cannot be read: its page list cannot be found: a row pointer points at row 248 of page 3, which has 14 rows"_s);
    row("jet3-catalog-map-row-64", u"its catalog cannot be read: its page list cannot be found: a row pointer points at row 64 of page 3, which has 4 rows"_s);
    row("jet4-catalog-map-row-16", u"its catalog cannot be read: its page list cannot be found: a row pointer points at row 16 of page 3, which has 4 rows"_s);
    row("jet4-catalog-map-row-44", u"its catalog cannot be read: its page list cannot be found: a row pointer points at row 44 of page 3, which has 4 rows"_s);
    row("jet4-catalog-map-row-64", u"its catalog cannot be read: its page list cannot be found: a row pointer points at row 64 of page 3, which has 4 rows"_s);
    row("jet4-catalog-map-row-127", u"its catalog cannot be read: its page list cannot be found: a row pointer points at row 127 of page 3, which has 4 rows"_s);
    row("jet4-catalog-map-row-128", u"its catalog cannot be read: its page list cannot be found: a row pointer points at row 128 of page 3, which has 4 rows"_s);
    row("jet4-catalog-map-row-255", u"its catalog cannot be read: its page list cannot be found: a row pointer points at row 255 of page 3, which has 4 rows"_s);
    row("library-catalog-map-page-8", u"its catalog cannot be read: its page list cannot be found: a row pointer points at page 8, which is not a data page"_s);
    row("library-catalog-map-row-122", u"its catalog cannot be read: its page list cannot be found: a row pointer points at row 122 of page 3, which has 12 rows"_s);
    row("library-catalog-map-row-184", u"its catalog cannot be read: its page list cannot be found: a row pointer points at row 184 of page 3, which has 14 rows"_s);
    row("library-catalog-map-row-39", u"its catalog cannot be read: its page list cannot be found: a row pointer points at row 39 of page 3, which has 10 rows"_s);
    row("library-catalog-map-row-81", u"its catalog cannot be read: its page list cannot be found: a row pointer points at row 81 of page 3, which has 14 rows"_s);
    row("library-catalog-row-cells", u"its catalog cannot be read: a row's parts do not fit in it"_s);
    // clang-format on
    // Found by the fuzzer in our own reader: a catalog entry naming page 0 as
    // its table's definition.
    row("jet3-table-on-page-0",
        u"table Types: its definition is said to lie on page 0"_s);
}

void TestFuzzRegressions::foundInputsGiveTheirError()
{
    QFETCH(QString, file);
    QFETCH(ErrorKind, kind);
    QFETCH(QString, message);
    const QString path = QStringLiteral(LEXIVOX_SOURCE_DIR "/tests/data/fuzz/") + file;
    const QByteArray before = bytesOf(path);
    QVERIFY2(!before.isEmpty(), qPrintable(path));

    const Status status = fuzz::readEverything(path);
    QVERIFY2(status, "a damaged file was read as if it were whole");
    QCOMPARE(status->message, message.arg(path));
    QCOMPARE(status->kind, kind);
    QCOMPARE(bytesOf(path), before);
}

void TestFuzzRegressions::seedsReadWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto seeds = fuzz::seedCorpus();
    QVERIFY(!seeds.empty());
    for (const auto &seed : seeds) {
        const QString path = dir.filePath(seed.name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(seed.bytes), seed.bytes.size());
        file.close();
        const Status status = fuzz::readEverything(path);
        QVERIFY2(!status, qPrintable(seed.name + u": "_s + status->message));
    }
}

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_FuzzRegressions.moc"
