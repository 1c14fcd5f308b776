// lexivox-bench: the word step, the unit load, start-up and memory of Lexivox,
// each measured in the same run beside the least work it must do, printed as
// ratios and written to one JSON file.
//
//   lexivox-bench --library BIG --demo DEMO --json FILE [--steps N] [--runs N]
//                 [Google Benchmark options]
//
// BIG is the folder lexivox-bench-library wrote, DEMO a folder holding the demo
// library. Every file of both is back in its scrambled form afterwards.
#include "BigLibrary.h"
#include "FormMain.h"
#include "LibrarySettings.h"
#include "PlainScan.h"
#include "ShownProbe.h"
#include "StudySession.h"
#include "WaveAudioDevice.h"
#include "WordLibrary.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char **environ;

namespace lexivox::bench {

namespace {

struct Options
{
    QString library;
    QString demo;
    QString json;
    int steps = 1000;
    int runs = 11;
    int loads = 20;
};

Options g_options;

double secondsBetween(qint64 startNs, qint64 endNs)
{
    return static_cast<double>(endNs - startNs) / 1e9;
}

double percentile99(const std::vector<double> &values)
{
    if (values.empty())
        return 0.0;
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: the smallest value with at least 99 % of the values at or below it.
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// ---------------------------------------------------------------------------
// In-process: the study window on the big library, as the program runs it.

struct StudyFixture
{
    explicit StudyFixture(const QString &folder)
        : device(audio::createSdlAudioDevice()),
          library(folder, app::readLibraryPassword(folder, folder)),
          window(library, *device),
          session(window)
    {
        if (const auto failure = session.load()) {
            error = failure->message;
            return;
        }
        window.show();
        // The first show runs Activate, which shows unit 1's first word.
        for (int i = 0; i < 100 && window.LabelEnglish()->text().isEmpty(); ++i)
            QCoreApplication::processEvents();
        const QString expected = bigBookEnglish(kStartUnit, 1);
        if (window.LabelEnglish()->text() != expected || library.wordCount() != kWordsPerUnit)
            error = QStringLiteral("the window shows \"%1\" of %2 words, not \"%3\" of %4")
                        .arg(window.LabelEnglish()->text())
                        .arg(library.wordCount())
                        .arg(expected)
                        .arg(kWordsPerUnit);
    }

    ~StudyFixture()
    {
        // Through the close box: the unload scrambles the media and the database.
        window.close();
        session.unload();
    }

    std::unique_ptr<audio::WaveAudioDevice> device;
    library::WordLibrary library;
    study_window::FormMain window;
    app::StudySession session;
    QString error;
};

std::unique_ptr<StudyFixture> g_study;

StudyFixture *study(benchmark::State &state)
{
    if (!g_study)
        g_study = std::make_unique<StudyFixture>(g_options.library);
    if (!g_study->error.isEmpty()) {
        state.SkipWithError(g_study->error.toStdString().c_str());
        return nullptr;
    }
    return g_study.get();
}

// The processes below open the big library themselves: let go of it first.
void releaseStudy()
{
    g_study.reset();
}

void wordStep(benchmark::State &state, bool withPaint)
{
    StudyFixture *f = study(state);
    if (!f)
        return;
    QPushButton *next = f->window.cmdNext();
    for (auto _ : state) {
        const qint64 start = ShownProbe::monotonicNanoseconds();
        next->click();
        if (withPaint)
            QCoreApplication::processEvents();
        const qint64 end = ShownProbe::monotonicNanoseconds();
        state.SetIterationTime(secondsBetween(start, end));
        if (!withPaint)
            QCoreApplication::processEvents();
    }
    if (f->window.Image1()->picture().size() != kPictureSize)
        state.SkipWithError("the step showed no picture");
}

// The floor of a step: the four head flips of the old and the new word's
// picture and recording, and one decode of the new picture at its size, on
// copies of the same files, with every path known beforehand.
struct StepFloor
{
    explicit StepFloor(const QString &libraryFolder)
        : folder(QDir(libraryFolder).absoluteFilePath(QStringLiteral("../floor-XXXXXX")))
    {
        if (!folder.isValid()) {
            error = QStringLiteral("cannot create a folder beside %1").arg(libraryFolder);
            return;
        }
        const QDir from(libraryFolder);
        const QDir to(folder.path());
        for (int w = 1; w <= kWordsPerUnit; ++w) {
            const QString english = bigBookEnglish(kStartUnit, w);
            const QString picture = english + QStringLiteral(".jpg");
            const QString voice = english + QStringLiteral(".wav");
            if (!QFile::copy(from.filePath(QStringLiteral("Pics/") + picture), to.filePath(picture)) ||
                !QFile::copy(from.filePath(QStringLiteral("voice/") + voice), to.filePath(voice))) {
                error = QStringLiteral("cannot copy the media of \"%1\"").arg(english);
                return;
            }
            // The study window may have had this word current: start from rest.
            scrambler::flipPath(to.filePath(picture), scrambler::Form::Scrambled);
            scrambler::flipPath(to.filePath(voice), scrambler::Form::Scrambled);
            pictures.push_back(QFile::encodeName(to.filePath(picture)));
            voices.push_back(QFile::encodeName(to.filePath(voice)));
        }
        if (!toggle(pictures[0]) || !toggle(voices[0]))
            error = QStringLiteral("cannot flip the copies in %1").arg(folder.path());
    }

    // Reverses the bits of the first 72 bytes in place: one read, one write.
    static bool toggle(const QByteArray &path)
    {
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return false;
        unsigned char head[scrambler::kScrambledHeadLength];
        const ssize_t got = ::pread(fd, head, sizeof head, 0);
        bool ok = got > 0;
        if (ok) {
            for (ssize_t i = 0; i < got; ++i)
                head[i] = scrambler::reverseBits(head[i]);
            ok = ::pwrite(fd, head, static_cast<size_t>(got), 0) == got;
        }
        ::close(fd);
        return ok;
    }

    bool step()
    {
        const std::size_t previous = current;
        current = (current + 1) % pictures.size();
        const bool flipped = toggle(pictures[previous]) && toggle(voices[previous]) && toggle(pictures[current]) &&
                             toggle(voices[current]);
        QImageReader reader(QFile::decodeName(pictures[current]));
        const QImage picture = reader.read();
        return flipped && picture.size() == kPictureSize;
    }

    QTemporaryDir folder;
    std::vector<QByteArray> pictures;
    std::vector<QByteArray> voices;
    std::size_t current = 0;
    QString error;
};

// One floor per repetition would copy the files a thousand times: keep one.
std::unique_ptr<StepFloor> g_floor;

void wordStepFloorShared(benchmark::State &state)
{
    if (!g_floor)
        g_floor = std::make_unique<StepFloor>(g_options.library);
    if (!g_floor->error.isEmpty()) {
        state.SkipWithError(g_floor->error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const qint64 start = ShownProbe::monotonicNanoseconds();
        const bool ok = g_floor->step();
        const qint64 end = ShownProbe::monotonicNanoseconds();
        if (!ok) {
            state.SkipWithError("a flip or the decode failed");
            break;
        }
        state.SetIterationTime(secondsBetween(start, end));
    }
}

void unitLoad(benchmark::State &state)
{
    StudyFixture *f = study(state);
    if (!f)
        return;
    for (auto _ : state) {
        const qint64 start = ShownProbe::monotonicNanoseconds();
        const auto error = f->library.loadUnit(1, kLateUnit);
        const qint64 end = ShownProbe::monotonicNanoseconds();
        if (error) {
            state.SkipWithError(error->message.toStdString().c_str());
            return;
        }
        state.SetIterationTime(secondsBetween(start, end));
    }
    if (f->library.wordCount() != kWordsPerUnit || f->library.word(1).English != bigBookEnglish(kLateUnit, 1))
        state.SkipWithError("loadUnit loaded other words than those of the unit");
}

void plainScanOfWordTable(benchmark::State &state)
{
    // The database lies clear while the study window has it open.
    if (!study(state))
        return;
    const QString database = QDir(g_options.library).filePath(library::kDatabaseFileName);
    for (auto _ : state) {
        QString error;
        const qint64 start = ShownProbe::monotonicNanoseconds();
        const auto scan = plainScan(database, kBigWordTable, &error);
        const qint64 end = ShownProbe::monotonicNanoseconds();
        if (!scan) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        if (scan->rows != static_cast<long>(kBigUnits) * kWordsPerUnit) {
            state.SkipWithError("the plain scan read another number of rows");
            return;
        }
        benchmark::DoNotOptimize(scan->textBytes);
        state.SetIterationTime(secondsBetween(start, end));
    }
}

// ---------------------------------------------------------------------------
// Whole processes: start-up to the first word shown, and peak memory.

struct ProcessRun
{
    bool ok = false;
    QString error;
    double shownSeconds = 0.0; // from just before the spawn to the first word shown
    double exitSeconds = 0.0;  // to the end of the process
    double peakResidentMegabytes = 0.0;
};

ProcessRun runProbe(const QString &program, const QStringList &arguments)
{
    ProcessRun run;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.error = QStringLiteral("cannot make a pipe");
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);

    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const qint64 start = ShownProbe::monotonicNanoseconds();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        run.error = QStringLiteral("cannot start %1: %2").arg(program, QString::fromLocal8Bit(std::strerror(spawned)));
        return run;
    }

    QByteArray output;
    bool timedOut = false;
    for (;;) {
        pollfd waiting{pipeFds[0], POLLIN, 0};
        // A message box that nobody closes would wait for ever.
        if (::poll(&waiting, 1, 120000) <= 0) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[512];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        output.append(buffer, got);
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const qint64 end = ShownProbe::monotonicNanoseconds();

    qint64 shown = 0;
    qint64 peakKilobytes = 0;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("shown "))
            shown = line.mid(6).toLongLong();
        else if (line.startsWith("peak_kb "))
            peakKilobytes = line.mid(8).toLongLong();
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || shown == 0 || peakKilobytes == 0) {
        run.error = QStringLiteral("%1 %2 %3").arg(program, arguments.join(u' '),
                                                  timedOut ? QStringLiteral("did not end within two minutes")
                                                           : QStringLiteral("did not show its window and end cleanly"));
        return run;
    }
    run.ok = true;
    run.shownSeconds = secondsBetween(start, shown);
    run.exitSeconds = secondsBetween(start, end);
    run.peakResidentMegabytes = static_cast<double>(peakKilobytes) / 1024.0;
    return run;
}

QString benchProgram(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1StringView(name));
}

void startUp(benchmark::State &state, const char *program, QStringList arguments)
{
    releaseStudy();
    for (auto _ : state) {
        const ProcessRun run = runProbe(benchProgram(program), arguments);
        if (!run.ok) {
            state.SkipWithError(run.error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(run.shownSeconds);
        state.counters["to_exit_ms"] = run.exitSeconds * 1000.0;
    }
}

void peakMemory(benchmark::State &state, const char *program, QString folder, int steps)
{
    releaseStudy();
    QStringList arguments{QStringLiteral("--steps"), QString::number(steps)};
    if (!folder.isEmpty())
        arguments << folder;
    for (auto _ : state) {
        const ProcessRun run = runProbe(benchProgram(program), arguments);
        if (!run.ok) {
            state.SkipWithError(run.error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(run.exitSeconds);
        state.counters["peak_rss_MB"] = run.peakResidentMegabytes;
    }
}

// ---------------------------------------------------------------------------
// Results.

struct Figure
{
    std::map<std::string, double> statistics; // median, p99, mean, ... in ms
    std::map<std::string, double> counters;   // of the median run
    bool failed = false;
    std::string error;
};

class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    bool ReportContext(const Context &context) override
    {
        cpus = context.cpu_info.num_cpus;
        cyclesPerSecond = context.cpu_info.cycles_per_second;
        return ConsoleReporter::ReportContext(context);
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            Figure &figure = figures[run.run_name.function_name];
            if (run.error_occurred) {
                figure.failed = true;
                figure.error = run.error_message;
                continue;
            }
            if (run.run_type != Run::RT_Aggregate || run.aggregate_unit != benchmark::kTime)
                continue;
            figure.statistics[run.aggregate_name] = run.GetAdjustedRealTime();
            if (run.aggregate_name == "median") {
                for (const auto &[name, counter] : run.counters)
                    figure.counters[name] = counter.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, Figure> figures;
    int cpus = 0;
    double cyclesPerSecond = 0.0;
};

struct Comparison
{
    const char *name;
    const char *measured;
    const char *floor;
    const char *statistic; // of both
    const char *counter;   // empty: the time
    double target;         // the ratio the measured figure may reach
    double allowance;      // or, for memory: the megabytes it may lie above its floor
};

const Comparison kComparisons[] = {
    {"word step (median)", "WordStep/cmdNext", "WordStep/floor", "median", "", 1.5, 0},
    {"word step with paint (median)", "WordStep/cmdNextPainted", "WordStep/floor", "median", "", 0, 0},
    {"unit load (median)", "UnitLoad/loadUnit", "UnitLoad/plainScan", "median", "", 1.5, 0},
    {"start-up, demo library", "StartUp/demo", "StartUp/bareWindow", "median", "", 1.2, 0},
    {"start-up, big library", "StartUp/big", "StartUp/bareWindow", "median", "", 1.5, 0},
    {"start-up, demo, vs window with text", "StartUp/demo", "StartUp/bareWindowWithText", "median", "", 0, 0},
    {"start-up, big, vs window with text", "StartUp/big", "StartUp/bareWindowWithText", "median", "", 0, 0},
    {"memory, big library, 1000 steps", "Memory/big", "Memory/bareWindow", "median", "peak_rss_MB", 0, 15},
};

const double kStepP99LimitMs = 16.0;

bool value(const CollectingReporter &reporter, const char *figure, const char *statistic, const char *counter,
           double *out)
{
    const auto found = reporter.figures.find(figure);
    if (found == reporter.figures.end() || found->second.failed)
        return false;
    const auto &values = *counter ? found->second.counters : found->second.statistics;
    const auto at = values.find(*counter ? counter : statistic);
    if (at == values.end())
        return false;
    *out = at->second;
    return true;
}

int report(const CollectingReporter &reporter)
{
    QJsonArray comparisons;
    int missed = 0;
    std::printf("\n%-34s %12s %12s %8s  %-18s %s\n", "figure", "measured", "floor", "ratio", "target", "");
    for (const Comparison &c : kComparisons) {
        double measured = 0.0;
        double floor = 0.0;
        const char *unit = *c.counter ? "MB" : "ms";
        QJsonObject entry{{QStringLiteral("figure"), QString::fromUtf8(c.name)},
                          {QStringLiteral("measured_benchmark"), QString::fromUtf8(c.measured)},
                          {QStringLiteral("floor_benchmark"), QString::fromUtf8(c.floor)},
                          {QStringLiteral("unit"), QString::fromUtf8(unit)}};
        if (!value(reporter, c.measured, c.statistic, c.counter, &measured) ||
            !value(reporter, c.floor, c.statistic, c.counter, &floor) || floor <= 0.0) {
            std::printf("%-34s %12s %12s %8s  %-18s %s\n", c.name, "-", "-", "-", "", "not measured");
            entry.insert(QStringLiteral("met"), QJsonValue());
            comparisons.append(entry);
            missed += c.target > 0 || c.allowance > 0;
            continue;
        }
        const double ratio = measured / floor;
        std::string target;
        bool met = true;
        if (c.allowance > 0) {
            met = measured <= floor + c.allowance;
            target = "<= floor + " + std::to_string(static_cast<int>(c.allowance)) + " MB";
            entry.insert(QStringLiteral("target_allowance"), c.allowance);
        } else if (c.target > 0) {
            met = ratio <= c.target;
            char text[32];
            std::snprintf(text, sizeof text, "<= %.1f x", c.target);
            target = text;
            entry.insert(QStringLiteral("target_ratio"), c.target);
        }
        const bool hasTarget = c.allowance > 0 || c.target > 0;
        missed += hasTarget && !met;
        std::printf("%-34s %9.3f %-2s %9.3f %-2s %7.2fx  %-18s %s\n", c.name, measured, unit, floor, unit, ratio,
                    target.c_str(), !hasTarget ? "" : met ? "met" : "MISSED");
        entry.insert(QStringLiteral("measured"), measured);
        entry.insert(QStringLiteral("floor"), floor);
        entry.insert(QStringLiteral("ratio"), ratio);
        entry.insert(QStringLiteral("met"), hasTarget ? QJsonValue(met) : QJsonValue());
        comparisons.append(entry);
    }
    double p99 = 0.0;
    QJsonObject p99Entry{{QStringLiteral("figure"), QStringLiteral("word step (99th percentile)")},
                         {QStringLiteral("measured_benchmark"), QStringLiteral("WordStep/cmdNext")},
                         {QStringLiteral("unit"), QStringLiteral("ms")},
                         {QStringLiteral("target_limit"), kStepP99LimitMs}};
    if (value(reporter, "WordStep/cmdNext", "p99", "", &p99)) {
        const bool met = p99 < kStepP99LimitMs;
        missed += !met;
        std::printf("%-34s %9.3f ms %12s %8s  %-18s %s\n", "word step (99th percentile)", p99, "", "", "< 16 ms",
                    met ? "met" : "MISSED");
        p99Entry.insert(QStringLiteral("measured"), p99);
        p99Entry.insert(QStringLiteral("met"), met);
    } else {
        std::printf("%-34s %12s %12s %8s  %-18s %s\n", "word step (99th percentile)", "-", "", "", "", "not measured");
        p99Entry.insert(QStringLiteral("met"), QJsonValue());
        ++missed;
    }
    comparisons.append(p99Entry);
    double paintedP99 = 0.0;
    if (value(reporter, "WordStep/cmdNextPainted", "p99", "", &paintedP99))
        std::printf("%-34s %9.3f ms\n", "word step with paint (99th pct.)", paintedP99);

    QJsonObject benchmarks;
    for (const auto &[name, figure] : reporter.figures) {
        QJsonObject entry;
        for (const auto &[statistic, ms] : figure.statistics)
            entry.insert(QString::fromStdString(statistic + "_ms"), ms);
        for (const auto &[counter, v] : figure.counters)
            entry.insert(QString::fromStdString(counter), v);
        if (figure.failed)
            entry.insert(QStringLiteral("error"), QString::fromStdString(figure.error));
        benchmarks.insert(QString::fromStdString(name), entry);
    }
    const QJsonObject machine{{QStringLiteral("os"), QSysInfo::prettyProductName()},
                              {QStringLiteral("cpus"), reporter.cpus},
                              {QStringLiteral("cpu_mhz"), std::round(reporter.cyclesPerSecond / 1e6)},
                              {QStringLiteral("qt"), QString::fromLatin1(qVersion())},
                              {QStringLiteral("platform"), QGuiApplication::platformName()}};
    const QJsonObject document{{QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                               {QStringLiteral("machine"), machine},
                               {QStringLiteral("steps"), g_options.steps},
                               {QStringLiteral("runs"), g_options.runs},
                               {QStringLiteral("comparisons"), comparisons},
                               {QStringLiteral("benchmarks"), benchmarks}};
    if (!g_options.json.isEmpty()) {
        QFile file(g_options.json);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(document).toJson()) < 0) {
            std::fprintf(stderr, "lexivox-bench: cannot write %s\n", qPrintable(g_options.json));
            return 1;
        }
        std::printf("\nResults written to %s\n", qPrintable(g_options.json));
    }
    if (missed)
        std::printf("%d figure(s) missed or not measured.\n", missed);
    return 0;
}

// Takes our own options out of argv, leaving Google Benchmark's and Qt's.
bool takeOptions(int &argc, char **argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const bool hasValue = i + 1 < argc;
        auto text = [&] { return QString::fromLocal8Bit(argv[++i]); };
        if (std::strcmp(arg, "--library") == 0 && hasValue)
            g_options.library = QDir(text()).absolutePath();
        else if (std::strcmp(arg, "--demo") == 0 && hasValue)
            g_options.demo = QDir(text()).absolutePath();
        else if (std::strcmp(arg, "--json") == 0 && hasValue)
            g_options.json = text();
        else if (std::strcmp(arg, "--steps") == 0 && hasValue)
            g_options.steps = text().toInt();
        else if (std::strcmp(arg, "--runs") == 0 && hasValue)
            g_options.runs = text().toInt();
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return !g_options.library.isEmpty() && !g_options.demo.isEmpty() && g_options.steps > 0 && g_options.runs > 0;
}

void registerBenchmarks()
{
    using benchmark::kMillisecond;
    auto p99 = [](const std::vector<double> &values) { return percentile99(values); };
    const int steps = g_options.steps;
    const int runs = g_options.runs;

    // One step per repetition, so that the median and the 99th percentile are
    // those of single steps.
    benchmark::RegisterBenchmark("WordStep/cmdNext", [](benchmark::State &s) { wordStep(s, false); })
        ->Unit(kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(steps)
        ->ComputeStatistics("p99", p99)->ReportAggregatesOnly();
    benchmark::RegisterBenchmark("WordStep/floor", wordStepFloorShared)
        ->Unit(kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(steps)
        ->ComputeStatistics("p99", p99)->ReportAggregatesOnly();
    benchmark::RegisterBenchmark("WordStep/cmdNextPainted", [](benchmark::State &s) { wordStep(s, true); })
        ->Unit(kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(steps)
        ->ComputeStatistics("p99", p99)->ReportAggregatesOnly();

    benchmark::RegisterBenchmark("UnitLoad/loadUnit", unitLoad)
        ->Unit(kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(g_options.loads)->ReportAggregatesOnly();
    benchmark::RegisterBenchmark("UnitLoad/plainScan", plainScanOfWordTable)
        ->Unit(kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(g_options.loads)->ReportAggregatesOnly();

    const QString demo = g_options.demo;
    const QString big = g_options.library;
    benchmark::RegisterBenchmark("StartUp/bareWindow",
                                 [](benchmark::State &s) { startUp(s, "lexivox-bench-bare-window", {}); })
        ->Unit(kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(runs)->ReportAggregatesOnly();
    benchmark::RegisterBenchmark("StartUp/bareWindowWithText",
                                 [](benchmark::State &s) {
                                     startUp(s, "lexivox-bench-bare-window", {QStringLiteral("--text")});
                                 })
        ->Unit(kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(runs)->ReportAggregatesOnly();
    benchmark::RegisterBenchmark("StartUp/demo",
                                 [demo](benchmark::State &s) { startUp(s, "lexivox-bench-probe", {demo}); })
        ->Unit(kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(runs)->ReportAggregatesOnly();
    benchmark::RegisterBenchmark("StartUp/big",
                                 [big](benchmark::State &s) { startUp(s, "lexivox-bench-probe", {big}); })
        ->Unit(kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(runs)->ReportAggregatesOnly();

    const int memoryRuns = std::min(runs, 3);
    benchmark::RegisterBenchmark("Memory/bareWindow",
                                 [](benchmark::State &s) { peakMemory(s, "lexivox-bench-bare-window", {}, 0); })
        ->Unit(kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(memoryRuns)->ReportAggregatesOnly();
    benchmark::RegisterBenchmark("Memory/big",
                                 [big, steps](benchmark::State &s) { peakMemory(s, "lexivox-bench-probe", big, steps); })
        ->Unit(kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(memoryRuns)->ReportAggregatesOnly();
}

} // namespace

} // namespace lexivox::bench

int main(int argc, char *argv[])
{
    using namespace lexivox::bench;
    if (!takeOptions(argc, argv)) {
        std::fprintf(stderr, "usage: lexivox-bench --library BIG --demo DEMO [--json FILE] [--steps N] [--runs N] "
                             "[benchmark options]\n");
        return 2;
    }
    // The window is measured offscreen and the recordings are never heard;
    // the started processes inherit both.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");

    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    registerBenchmarks();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    releaseStudy();
    g_floor.reset();
    benchmark::Shutdown();
    return report(reporter);
}
