// lexivox-bench-build: building a library of 10,000 words whose media are
// 1,000 PNG pictures and 1,000 MP3 recordings, beside its floor: decoding and
// encoding the same media with the same libraries (Qt's image readers and
// writer, libsndfile) on as many threads, and nothing else. Each repetition
// measures both in turn; the medians and their ratio are printed at the end.
//
//   lexivox-bench-build --source DIR [--runs N] [Google Benchmark options]
//
// DIR is made on the first run (about a minute) and reused after.
#include "authoring/MediaConvert.h"
#include "tools/LibraryBuilder.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

constexpr int kWords = 10000;
constexpr int kPictures = 1000;
constexpr int kRecordings = 1000;
constexpr int kRate = 22050;

QString g_source;
int g_runs = 5;
std::vector<double> g_buildSeconds;
std::vector<double> g_floorSeconds;

QString english(int word)
{
    return QStringLiteral("word%1").arg(word, 5, 10, QLatin1Char('0'));
}

// A photo-like picture: gradients and shapes, 640x480, so PNG and JPEG have work to do.
QImage picture(int i)
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 480);
    gradient.setColorAt(0, QColor::fromHsv(i * 37 % 360, 200, 240));
    gradient.setColorAt(1, QColor::fromHsv(i * 91 % 360, 160, 90));
    painter.fillRect(image.rect(), gradient);
    for (int k = 0; k < 12; ++k) {
        painter.setBrush(QColor::fromHsv((i * 13 + k * 29) % 360, 220, 200));
        painter.drawEllipse(QPoint((i * 71 + k * 53) % 640, (i * 43 + k * 97) % 480), 30 + k * 5, 20 + k * 4);
    }
    return image;
}

// One second and a half of a word-like tone, written as MP3 by libsndfile.
bool writeMp3(const QString &path, int i)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(std::size_t(kRate * 3 / 2));
    const double frequency = 200.0 + (i % 50) * 10.0;
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = short(8000 * std::sin(2 * std::numbers::pi * frequency * double(n) / kRate) *
                           std::sin(std::numbers::pi * double(n) / double(samples.size())));
    const bool ok = sf_writef_short(file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
    sf_close(file);
    return ok;
}

bool makeSource(const QString &folder)
{
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("words.tsv"))))
        return true;
    std::fprintf(stderr, "lexivox-bench-build: making the source folder %s once\n", qPrintable(folder));
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("pictures")) || !dir.mkpath(QStringLiteral("recordings")))
        return false;
    for (int i = 0; i < kPictures; ++i) {
        if (!picture(i).save(dir.filePath(QStringLiteral("pictures/%1.png").arg(english(i * (kWords / kPictures))))))
            return false;
    }
    for (int i = 0; i < kRecordings; ++i) {
        const int word = i * (kWords / kRecordings) + 1;
        if (!writeMp3(dir.filePath(QStringLiteral("recordings/%1.mp3").arg(english(word))), i))
            return false;
    }
    QFile list(dir.filePath(QStringLiteral("words.tsv")));
    if (!list.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "book\tunit\tenglish\tchinese\n";
    for (int w = 0; w < kWords; ++w)
        text += QStringLiteral("第%1册\t第%2课\t%3\t词语%4\n")
                    .arg(w / 1000 + 1)
                    .arg(w / 50 % 20 + 1)
                    .arg(english(w))
                    .arg(w)
                    .toUtf8();
    return list.write(text) == text.size();
}

// The floor: every picture decoded and encoded as JPEG, every recording
// decoded to 16-bit samples and put into a WAV, in memory, on as many threads
// as the build uses.
void floorOnce()
{
    const QDir dir(g_source);
    QStringList recordings;
    for (const QString &name : QDir(dir.filePath(QStringLiteral("recordings"))).entryList(QDir::Files))
        recordings.append(dir.filePath(QStringLiteral("recordings/") + name));
    QStringList pictureFiles;
    for (const QString &name : QDir(dir.filePath(QStringLiteral("pictures"))).entryList(QDir::Files))
        pictureFiles.append(dir.filePath(QStringLiteral("pictures/") + name));

    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    for (const QString &path : pictureFiles) {
        pool.start([path] {
            QImageReader reader(path);
            QImage image = reader.read();
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(90);
            writer.write(image);
            benchmark::DoNotOptimize(out.size());
        });
    }
    for (const QString &path : recordings) {
        pool.start([path] {
            SF_INFO info{};
            SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
            if (!file)
                return;
            std::vector<qint16> samples;
            std::vector<qint16> chunk(4096 * std::size_t(info.channels));
            sf_count_t n = 0;
            while ((n = sf_readf_short(file, chunk.data(), 4096)) > 0)
                samples.insert(samples.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(n * info.channels));
            sf_close(file);
            const QByteArray wave = lexivox::authoring::pcm16Wave(samples, info.samplerate, info.channels);
            benchmark::DoNotOptimize(wave.size());
        });
    }
    pool.waitForDone();
}

void BM_BuildWithMedia(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        // Floor first, then the build, within the same repetition.
        clock.start();
        floorOnce();
        const double floor = double(clock.nsecsElapsed()) / 1e9;

        QTemporaryDir target;
        clock.restart();
        lexivox::tools::LibraryBuilder builder(g_source);
        const auto error = builder.build(target.filePath(QStringLiteral("library")));
        const double build = double(clock.nsecsElapsed()) / 1e9;
        if (error || builder.summary().pictures != kPictures || builder.summary().recordings != kRecordings) {
            state.SkipWithError(error ? qPrintable(error->message) : "the build left media out");
            return;
        }
        g_floorSeconds.push_back(floor);
        g_buildSeconds.push_back(build);
        state.SetIterationTime(build);
        state.counters["floor_s"] = floor;
        state.counters["ratio"] = build / floor;
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--source") == 0 && i + 1 < argc)
            g_source = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            g_runs = std::max(1, std::atoi(argv[++i]));
        else
            rest.push_back(argv[i]);
    }
    if (g_source.isEmpty()) {
        std::fprintf(stderr, "usage: lexivox-bench-build --source DIR [--runs N] [benchmark options]\n");
        return 2;
    }
    if (!makeSource(g_source)) {
        std::fprintf(stderr, "lexivox-bench-build: cannot make %s\n", qPrintable(g_source));
        return 1;
    }
    benchmark::RegisterBenchmark("BuildWithMedia/10000words_1000png_1000mp3", BM_BuildWithMedia)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(g_runs)
        ->Unit(benchmark::kSecond);
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::vector<double> ratios;
    for (std::size_t i = 0; i < g_buildSeconds.size(); ++i)
        ratios.push_back(g_buildSeconds[i] / g_floorSeconds[i]);
    std::printf("build with media: median %.2f s, floor (decoding and encoding the media alone): median %.2f s; "
                "ratio (median of %zu repetitions) %.2f, target <= 1.30; %d threads\n",
                median(g_buildSeconds), median(g_floorSeconds), ratios.size(), median(ratios),
                QThread::idealThreadCount());
    return 0;
}
