// libSDL2 is loaded by the device itself: not before the first recording, let
// go with the device (the check of recordings keeps one copy for the process),
// and a library that can't be loaded or lacks a function
// leaves the device silent. Linux only (/proc, LD_LIBRARY_PATH).
#include "audio/WaveAudioDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace lexivox::audio;

namespace {

const QString kRecording = QStringLiteral(LEXIVOX_SOURCE_DIR "/demo/recordings/dog.wav");

bool sdlMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libSDL2-2.0.so");
}

qsizetype threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether any sample of the raw 16-bit output past `from` bytes is not silent.
bool soundAfter(const QString &path, qsizetype from)
{
    const QByteArray bytes = readAll(path);
    for (qsizetype i = from; i < bytes.size(); ++i)
        if (bytes[i] != 0)
            return true;
    return false;
}

// What the child process does: a whole word's playing with whatever
// libSDL2-2.0.so.0 LD_LIBRARY_PATH finds first. Exits 1 if the library was
// left mapped.
int playInChild()
{
    {
        auto device = createSdlAudioDevice();
        initAudioDevice(*device);
        playAudioFile(*device, kRecording);
        playAudioFile(*device, kRecording);
        closeAudioDevice(*device);
    }
    return sdlMapped() ? 1 : 0;
}

// What the child process does for the library tool's check: recordings judged
// from several threads at once, SDL loaded at the first and kept for the
// rest. Exits 0 when every answer was right and SDL stayed loaded.
int checkRecordingsInChild()
{
    const QByteArray wave = readAll(kRecording);
    const QByteArray notWave = QByteArrayLiteral("RIFF\x04\x00\x00\x00WAVE");
    if (canLoadRecording(wave) != std::optional<bool>(true))
        return 2;
    if (!sdlMapped())
        return 3; // let go after one recording: the next loads it again
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                wrong += canLoadRecording(wave) != std::optional<bool>(true);
                wrong += canLoadRecording(notWave) != std::optional<bool>(false);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return wrong > 0 ? 4 : sdlMapped() ? 0 : 5;
}

} // namespace

class TestSdlLibraryLoad : public QObject
{
    Q_OBJECT

private slots:
    void loadedAtTheFirstRecordingOnly();
    void secondDeviceKeepsPlaying();
    void unusableLibraryIsSilent_data();
    void unusableLibraryIsSilent();
    void checkKeepsOneSdl();
};

// The test program, like the lexivox program, does not link SDL.
void TestSdlLibraryLoad::loadedAtTheFirstRecordingOnly()
{
    QVERIFY2(!sdlMapped(), "SDL is loaded at start-up");
    auto device = createSdlAudioDevice();
    initAudioDevice(*device);
    closeAudioDevice(*device);
    QVERIFY2(!sdlMapped(), "SDL is loaded before any recording");

    const qsizetype threads = threadCount();
    playAudioFile(*device, kRecording);
    QVERIFY(sdlMapped());
    device.reset();
    QVERIFY2(!sdlMapped(), "SDL stays loaded after the device");
    // Nothing of SDL's may still run once its code is gone.
    QCOMPARE(threadCount(), threads);
}

// Two devices share one SDL: the first going does not take the second's
// sound, nor SDL, with it.
void TestSdlLibraryLoad::secondDeviceKeepsPlaying()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("second.raw"));
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(dir.filePath(QStringLiteral("first.raw"))));
    auto first = createSdlAudioDevice();
    playAudioFile(*first, kRecording);
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(output));
    auto second = createSdlAudioDevice();
    playAudioFile(*second, kRecording);
    QTRY_VERIFY(soundAfter(output, 0));

    first.reset();
    QVERIFY(sdlMapped());
    const qsizetype before = QFileInfo(output).size();
    playAudioFile(*second, kRecording);
    QTRY_VERIFY2(soundAfter(output, before), "the second device went silent");

    second.reset();
    QVERIFY(!sdlMapped());
    qputenv("SDL_AUDIODRIVER", "dummy");
}

void TestSdlLibraryLoad::unusableLibraryIsSilent_data()
{
    QTest::addColumn<QString>("library");

    // clang-format off
    QTest::newRow("not a shared library") << QString();
    QTest::newRow("one function missing") << QStringLiteral(INCOMPLETE_SDL_PATH);
    // clang-format on
}

// In a child process that finds the given file as libSDL2-2.0.so.0: it plays
// a word without crashing, prints nothing and nothing is heard.
void TestSdlLibraryLoad::unusableLibraryIsSilent()
{
    QFETCH(QString, library);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stand = dir.filePath(QStringLiteral("libSDL2-2.0.so.0"));
    if (library.isEmpty()) {
        QFile text(stand);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a library\n");
    } else {
        QVERIFY(QFile::copy(library, stand));
    }
    const QString output = dir.filePath(QStringLiteral("output.raw"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString path = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), dir.path() + (path.isEmpty() ? QString() : u':' + path));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
    environment.insert(QStringLiteral("SDL_DISKAUDIOFILE"), output);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--play-in-child")});
    QVERIFY(child.waitForFinished(20000));

    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(child.readAllStandardError()), QString());
    QCOMPARE(QString::fromLocal8Bit(child.readAllStandardOutput()), QString());
    QVERIFY2(!QFileInfo::exists(output), "a sound device was opened");
}

void TestSdlLibraryLoad::checkKeepsOneSdl()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--check-recordings-in-child")});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], "--check-recordings-in-child") == 0)
        return checkRecordingsInChild();
    if (argc == 2 && qstrcmp(argv[1], "--play-in-child") == 0)
        return playInChild();
    QCoreApplication application(argc, argv);
    TestSdlLibraryLoad test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SdlLibraryLoad.moc"
