#include "support/RecordingAudioDevice.h"

#include <QTest>

using namespace lexivox::audio;

class TestAudioOperations : public QObject
{
    Q_OBJECT

private slots:
    void writeOrder_data();
    void writeOrder();
};

void TestAudioOperations::writeOrder_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QStringList>("expected");

    // clang-format off
    QTest::newRow("set up") << 0
                            << QStringList{QStringLiteral("24=false"), QStringLiteral("25=true"),
                                           QStringLiteral("26=false"), QStringLiteral("21=WaveAudio")};
    QTest::newRow("close") << 1 << QStringList{QStringLiteral("23=Close")};
    QTest::newRow("play a file") << 2
                                 << QStringList{QStringLiteral("23=Close"),
                                                QStringLiteral("22=/lib/voice/ice cream.WAV"),
                                                QStringLiteral("23=Open"), QStringLiteral("23=Play")};
    // clang-format on
}

void TestAudioOperations::writeOrder()
{
    QFETCH(int, operation);
    QFETCH(QStringList, expected);

    RecordingAudioDevice device;
    switch (operation) {
    case 0:
        initAudioDevice(device);
        break;
    case 1:
        closeAudioDevice(device);
        break;
    default:
        playAudioFile(device, QStringLiteral("/lib/voice/ice cream.WAV"));
        break;
    }
    QCOMPARE(device.writes(), expected);

    device.clear();
    QVERIFY(device.writes().isEmpty());
}

QTEST_GUILESS_MAIN(TestAudioOperations)
#include "tst_AudioOperations.moc"
