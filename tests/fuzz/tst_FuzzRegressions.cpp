// The fuzzer's seeds, which must read without an error.
#include "ReadEverything.h"
#include "SeedCorpus.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lexivox;
using namespace Qt::StringLiterals;

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    void seedsReadWhole();
};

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
