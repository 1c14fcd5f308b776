// lexivox-bench-audio-end: how long the audio device takes to go (what ending
// the program adds for it) when nothing was spoken, while a word is being
// spoken, and after a word was spoken and closed. A device that never spoke
// has not loaded SDL and is the floor; speaking should add only SDL's own
// shutdown and one short buffer of the output (at most some tens of ms).
//
//   lexivox-bench-audio-end [Google Benchmark options]
//
// SDL_AUDIODRIVER chooses the sound driver (bench.sh: dummy).
#include "audio/WaveAudioDevice.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QVariant>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Two seconds of a tone at 16 kHz, mono: longer than any wait below.
QByteArray spokenWord()
{
    constexpr int kRate = 16000;
    constexpr int kFrames = kRate * 2;
    QByteArray wave(44 + kFrames * 2, '\0');
    char *out = wave.data();
    std::memcpy(out, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(36 + kFrames * 2), out + 4);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, out + 16);
    qToLittleEndian<quint16>(1, out + 20);
    qToLittleEndian<quint16>(1, out + 22);
    qToLittleEndian<quint32>(kRate, out + 24);
    qToLittleEndian<quint32>(kRate * 2, out + 28);
    qToLittleEndian<quint16>(2, out + 32);
    qToLittleEndian<quint16>(16, out + 34);
    std::memcpy(out + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(kFrames * 2), out + 40);
    for (int i = 0; i < kFrames; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * std::numbers::pi * 440 * i / kRate)), out + 44 + 2 * i);
    return wave;
}

enum class Before
{
    Silent,   // nothing spoken: SDL never loaded
    Speaking, // a word still playing
    Closed,   // a word played, then closed
};

void endDevice(benchmark::State &state, Before before)
{
    const QByteArray word = spokenWord();
    for (auto _ : state) {
        auto device =
            lexivox::audio::createSdlAudioDevice([&](const QVariant &) -> std::optional<QByteArray> { return word; });
        lexivox::audio::initAudioDevice(*device);
        if (before != Before::Silent) {
            lexivox::audio::playAudioFile(*device, QStringLiteral("word.wav"));
            QThread::msleep(50);
        }
        if (before == Before::Closed)
            lexivox::audio::closeAudioDevice(*device);
        QElapsedTimer clock;
        clock.start();
        device.reset();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

void BM_EndSilent(benchmark::State &state)
{
    endDevice(state, Before::Silent);
}

void BM_EndWhileSpeaking(benchmark::State &state)
{
    endDevice(state, Before::Speaking);
}

void BM_EndAfterSpeaking(benchmark::State &state)
{
    endDevice(state, Before::Closed);
}

BENCHMARK(BM_EndSilent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EndWhileSpeaking)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EndAfterSpeaking)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
