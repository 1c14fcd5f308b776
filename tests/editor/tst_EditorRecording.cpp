// A word recorded from the microphone in the editor's window, saved and
// played back. The microphone and the loudspeaker are SDL's disk driver: it
// reads raw samples in the format the microphone was opened with (16-bit
// mono at the recording rate), paced in real time, and writes what is
// played in the output's format.

#include "editor/EditorDocument.h"
#include "editor/EditorWindow.h"
#include "editor/MediaPanel.h"

#include "audio/Microphone.h"
#include "audio/RecordingFormat.h"
#include "scrambler/LibraryFiles.h"
#include "tools/LibraryBuilder.h"
#include "support/LibraryFixture.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace lexivox;
using namespace lexivox::editor;

namespace {

// The microphone hears a square wave: 50 samples up, 50 down, 3 seconds long.
constexpr qint16 kLoudness = 8000;
constexpr int kHalfPeriod = 50;

qint16 heardAt(qint64 sample)
{
    return (sample / kHalfPeriod) % 2 == 0 ? kLoudness : qint16(-kLoudness);
}

using lexivox::testsupport::readBytes;
using lexivox::testsupport::writeBytes;

// The samples of a 16-bit PCM WAV file's data chunk.
std::vector<qint16> waveSamples(const QByteArray &wave)
{
    std::vector<qint16> samples;
    qsizetype at = 12;
    while (at + 8 <= wave.size()) {
        const quint32 size = qFromLittleEndian<quint32>(wave.constData() + at + 4);
        if (wave.mid(at, 4) == "data") {
            const qsizetype count = std::min<qsizetype>(size, wave.size() - at - 8) / 2;
            for (qsizetype i = 0; i < count; ++i)
                samples.push_back(qFromLittleEndian<qint16>(wave.constData() + at + 8 + 2 * i));
            break;
        }
        at += 8 + qsizetype(size) + (size & 1);
    }
    return samples;
}

// The first and last frames with sound of what the disk driver played
// (16-bit frames of the output's channels), and the frames written after.
struct Heard
{
    qint64 first = -1;
    qint64 last = -1;
    qint64 after = 0;
};

Heard heard(const QByteArray &raw)
{
    Heard result;
    const qint64 frames = raw.size() / (2 * audio::kOutputChannels);
    const auto *samples = reinterpret_cast<const qint16 *>(raw.constData());
    for (qint64 frame = 0; frame < frames; ++frame) {
        bool sound = false;
        for (int channel = 0; channel < audio::kOutputChannels; ++channel)
            sound = sound || samples[frame * audio::kOutputChannels + channel] != 0;
        if (!sound)
            continue;
        if (result.first < 0)
            result.first = frame;
        result.last = frame;
    }
    result.after = result.last < 0 ? 0 : frames - result.last - 1;
    return result;
}

} // namespace

class TestEditorRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void recordedSavedAndPlayedBack();

private:
    QTemporaryDir m_dir;
    QString m_played;
};

void TestEditorRecording::init()
{
    testsupport::useFreshStateFolder(m_dir.path());
}

void TestEditorRecording::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QByteArray raw;
    for (qint64 i = 0; i < 3 * audio::kRecordingRate; ++i) {
        const qint16 sample = qToLittleEndian(heardAt(i));
        raw.append(reinterpret_cast<const char *>(&sample), 2);
    }
    QVERIFY(writeBytes(m_dir.filePath(QStringLiteral("microphone.raw")), raw));
    m_played = m_dir.filePath(QStringLiteral("played.raw"));
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILEIN", QFile::encodeName(m_dir.filePath(QStringLiteral("microphone.raw"))));
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(m_played));
}

void TestEditorRecording::recordedSavedAndPlayedBack()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    QVERIFY(writeBytes(QDir(source).filePath(QStringLiteral("words.tsv")),
                       "book\tunit\tenglish\tchinese\nBook\tFruit\tapple\t苹果\nBook\tFruit\tpear\t梨\n"));
    const QString library = dir.filePath(QStringLiteral("library"));
    tools::LibraryBuilder builder(source);
    QVERIFY(!builder.build(library));
    Result<EditorDocument> opened = openLibraryFolder(library);
    QVERIFY(opened);
    EditorWindow window(std::move(opened).value());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.wordTable()->setCurrentIndex(window.editor().words().index(1, WordTableModel::English));
    MediaPanel *panel = window.media();
    auto *record = panel->findChild<QPushButton *>(QStringLiteral("recordRecording"));
    auto *meter = panel->findChild<QProgressBar *>(QStringLiteral("levelMeter"));

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(record, Qt::LeftButton);
    QVERIFY(panel->recorder().isRecording());
    QCOMPARE(record->text(), QStringLiteral("Stop"));
    // The meter shows the loudest of what is heard: 8000 of 32767.
    QTRY_COMPARE(meter->value(), 24);
    QTRY_VERIFY_WITH_TIMEOUT(panel->recorder().seconds() >= 1.0, 20000);
    // What is heard so far is told as it grows.
    QTRY_VERIFY(panel->findChild<QLabel *>(QStringLiteral("previewLength"))
                    ->text()
                    .startsWith(QStringLiteral("Recording pear: 1.")));
    // Choosing another word meanwhile does not stop it; the recording is pear's.
    window.wordTable()->setCurrentIndex(window.editor().words().index(0, WordTableModel::English));
    QTest::mouseClick(record, Qt::LeftButton);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(!panel->recorder().isRecording());
    QCOMPARE(meter->value(), 0);
    QVERIFY(window.editor().currentMedia(MediaKind::Recording, QStringLiteral("apple")).isEmpty());
    const MediaFile recorded = window.editor().currentMedia(MediaKind::Recording, QStringLiteral("pear"));
    QCOMPARE(recorded.suffix, QStringLiteral("wav"));

    // Every sample as the microphone heard it, none lost or doubled, and no
    // more of them than the time it took (the disk driver keeps real time).
    const std::optional<audio::RecordingFormat> format = audio::readRecordingFormat(recorded.bytes);
    QVERIFY(format);
    QCOMPARE(format->encoding, 1);
    QCOMPARE(format->channels, 1);
    QCOMPARE(format->bitsPerSample, 16);
    QCOMPARE(format->sampleRate, qint64(audio::kRecordingRate));
    const std::vector<qint16> samples = waveSamples(recorded.bytes);
    QVERIFY(samples.size() >= std::size_t(audio::kRecordingRate));
    QVERIFY2(double(samples.size()) / audio::kRecordingRate <= elapsed / 1000.0 + 0.1,
             qPrintable(QStringLiteral("%1 samples in %2 ms").arg(samples.size()).arg(elapsed)));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != heardAt(qint64(i)))
            QFAIL(qPrintable(QStringLiteral("sample %1 is %2").arg(i).arg(samples[i])));
    }

    QVERIFY(window.saveDocument());
    const scrambler::LibraryFiles files(library);
    Result<QByteArray> saved = files.readFile(files.findWordVoice(QStringLiteral("pear")), true);
    QVERIFY(saved);
    QCOMPARE(waveSamples(saved.value()), samples);

    // Played back through the program's audio device: as long as recorded,
    // within one buffer of the output.
    window.wordTable()->setCurrentIndex(window.editor().words().index(1, WordTableModel::English));
    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("playRecording")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(heard(readBytes(m_played)).after > audio::kOutputRate / 5, 20000);
    const Heard played = heard(readBytes(m_played));
    const qint64 expected = qint64(samples.size()) * audio::kOutputRate / audio::kRecordingRate;
    const qint64 frames = played.last - played.first + 1;
    QVERIFY2(std::abs(frames - expected) <= audio::kOutputFrames,
             qPrintable(QStringLiteral("%1 frames played, %2 recorded").arg(frames).arg(expected)));
}

QTEST_MAIN(TestEditorRecording)
#include "tst_EditorRecording.moc"
