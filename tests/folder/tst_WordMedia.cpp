#include "folder/LibraryFolder.h"
#include "folder/WordMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace lexivox::folder;
using namespace Qt::StringLiterals;

class TestWordMedia : public QObject
{
    Q_OBJECT

private slots:
    void foundOnce_data();
    void foundOnce();
};

void TestWordMedia::foundOnce_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("recording");
    QTest::addColumn<QString>("fileName"); // what the audio device is given

    // The library below holds Pics/Cat.jpg, Voice/Cat.wav, voice/ice cream.wav,
    // evil.jpg and evil.wav (the files an unsafe text would reach), and
    // Pics/.jpg and Voice/.wav (what an empty text would reach).
    // clang-format off
    QTest::newRow("found in another letter case")
        << u"cat"_s << true << u"Pics/Cat.jpg"_s << u"Voice/Cat.wav"_s << u"Voice/Cat.wav"_s;
    QTest::newRow("no files: the name it would have")
        << u"pear"_s << true << QString() << QString() << u"voice/pear.WAV"_s;
    QTest::newRow("text as stored") << u"ice cream"_s << true << QString() << u"Voice/ice cream.wav"_s
                                    << u"Voice/ice cream.wav"_s;
    QTest::newRow("empty text") << QString() << false << QString() << QString() << u"voice/.WAV"_s;
    QTest::newRow("leaves the folder") << u"../evil"_s << false << QString() << QString() << u"voice/../evil.WAV"_s;
    QTest::newRow("backslash") << u"a\\b"_s << false << QString() << QString() << u"voice/a\\b.WAV"_s;
    QTest::newRow("dot dot") << u".."_s << false << QString() << QString() << u"voice/...WAV"_s;
    QTest::newRow("control character") << u"cat\n"_s << false << QString() << QString() << u"voice/cat\n.WAV"_s;
    // clang-format on
}

void TestWordMedia::foundOnce()
{
    QFETCH(QString, english);
    QFETCH(bool, named);
    QFETCH(QString, picture);
    QFETCH(QString, recording);
    QFETCH(QString, fileName);

    QTemporaryDir library;
    for (const QString &name : {u"Pics/Cat.jpg"_s, u"Voice/Cat.wav"_s, u"Voice/ice cream.wav"_s, u"evil.jpg"_s,
                                u"evil.wav"_s, u"Pics/.jpg"_s, u"Voice/.wav"_s}) {
        const QString path = library.filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    auto opened = LibraryFolder::open(library.path());
    QVERIFY(opened);

    const WordMedia media = WordMedia::find(opened.value().get(), english);
    QCOMPARE(media.english(), english);
    QCOMPARE(media.named(), named);
    QCOMPARE(media.refused(), !named && !english.isEmpty());
    QCOMPARE(media.picture(), picture);
    QCOMPARE(media.recording(), recording);
    QCOMPARE(media.recordingFileName(), fileName);
    // The same text finds the same files: the value compares equal.
    QVERIFY(WordMedia::find(opened.value().get(), english) == media);
}

QTEST_GUILESS_MAIN(TestWordMedia)
#include "tst_WordMedia.moc"
