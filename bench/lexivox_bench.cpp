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
#include "PlainScan.h"
#include "ShownProbe.h"
#include "app/LibrarySettings.h"
#include "app/StudySession.h"
#include "audio/WaveAudioDevice.h"
#include "core/LibraryLayout.h"
#include "jet/ConnectionString.h"
#include "jet/Recordset.h"
#include "library/WordLibrary.h"
#include "scrambler/LibraryAccess.h"
#include "scrambler/LibraryFiles.h"
#include "scrambler/LibraryFolder.h"
#include "study_window/FormMain.h"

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
#include <QProcess>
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
#include <chrono>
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

// The folder's handle, as the program holds it (null if it cannot be opened:
// the load then says why).
std::shared_ptr<const scrambler::LibraryFolder> openFolder(const QString &folder)
{
    auto opened = scrambler::LibraryFolder::open(folder);
    return opened ? opened.value() : nullptr;
}

struct StudyFixture
{
    // In place as the program uses a writable library, or read-only: the
    // database and the media made clear in memory, nothing written.
    explicit StudyFixture(const QString &folder, scrambler::AccessMode mode = scrambler::AccessMode::InPlace)
        : device(audio::createSdlAudioDevice([this](const QString &path) { return library.mediaBytes(path); })),
          library(openFolder(folder), mode, app::readLibraryPassword(folder, folder)), window(library, *device),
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
std::unique_ptr<StudyFixture> g_readOnlyStudy;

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
    g_readOnlyStudy.reset();
}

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

// One floor for all steps: the copies are made once.
std::unique_ptr<StepFloor> g_floor;

// Each repetition takes one step of the study window and, right after it, one
// step of its floor, so that both see the same state of the machine.
void wordStep(benchmark::State &state)
{
    StudyFixture *f = study(state);
    if (!f)
        return;
    if (!g_floor)
        g_floor = std::make_unique<StepFloor>(g_options.library);
    if (!g_floor->error.isEmpty()) {
        state.SkipWithError(g_floor->error.toStdString().c_str());
        return;
    }
    // The same library read-only, stepped right after the in-place window.
    if (!g_readOnlyStudy)
        g_readOnlyStudy = std::make_unique<StudyFixture>(g_options.library, scrambler::AccessMode::ReadOnly);
    if (!g_readOnlyStudy->error.isEmpty()) {
        state.SkipWithError(g_readOnlyStudy->error.toStdString().c_str());
        return;
    }
    QPushButton *next = f->window.cmdNext();
    QPushButton *readOnlyNext = g_readOnlyStudy->window.cmdNext();
    for (auto _ : state) {
        const qint64 start = ShownProbe::monotonicNanoseconds();
        next->click();
        const qint64 handled = ShownProbe::monotonicNanoseconds();
        // The paint the click asked for.
        QCoreApplication::processEvents();
        const qint64 painted = ShownProbe::monotonicNanoseconds();
        readOnlyNext->click();
        const qint64 readOnlyHandled = ShownProbe::monotonicNanoseconds();
        QCoreApplication::processEvents();
        const qint64 readOnlyPainted = ShownProbe::monotonicNanoseconds();
        state.counters["readOnlyStep_ms"] = secondsBetween(painted, readOnlyHandled) * 1e3;
        const bool ok = g_floor->step();
        const qint64 floorEnd = ShownProbe::monotonicNanoseconds();
        state.counters["floor_ms"] = secondsBetween(readOnlyPainted, floorEnd) * 1e3;
        if (!ok) {
            state.SkipWithError("a flip or the decode of the floor failed");
            return;
        }
        state.SetIterationTime(secondsBetween(start, handled));
        state.counters["step_ms"] = secondsBetween(start, handled) * 1e3;
        state.counters["painted_ms"] = secondsBetween(start, painted) * 1e3;
    }
    if (f->window.Image1()->pictureSize() != kPictureSize ||
        g_readOnlyStudy->window.Image1()->pictureSize() != kPictureSize)
        state.SkipWithError("the step showed no picture");
}

// loadUnit of a unit near the end of the big book, and a plain libmdb scan of
// the same word table, in turn.
void unitLoad(benchmark::State &state)
{
    StudyFixture *f = study(state);
    if (!f)
        return;
    // The database lies clear while the study window has it open.
    const QString database = QDir(g_options.library).filePath(layout::kDatabaseFileName);
    for (auto _ : state) {
        const qint64 start = ShownProbe::monotonicNanoseconds();
        const auto error = f->library.loadUnit(1, kLateUnit);
        const qint64 loaded = ShownProbe::monotonicNanoseconds();
        QString scanError;
        const auto scan = plainScan(database, kBigWordTable, &scanError);
        const qint64 scanned = ShownProbe::monotonicNanoseconds();
        if (error || !scan) {
            state.SkipWithError((error ? error->message : scanError).toStdString().c_str());
            return;
        }
        if (scan->rows != static_cast<long>(kBigUnits) * kWordsPerUnit) {
            state.SkipWithError("the plain scan read another number of rows");
            return;
        }
        benchmark::DoNotOptimize(scan->textBytes);
        state.SetIterationTime(secondsBetween(start, loaded));
        state.counters["loadUnit_ms"] = secondsBetween(start, loaded) * 1e3;
        state.counters["plainScan_ms"] = secondsBetween(loaded, scanned) * 1e3;
    }
    if (f->library.wordCount() != kWordsPerUnit || f->library.word(1).English != bigBookEnglish(kLateUnit, 1))
        state.SkipWithError("loadUnit loaded other words than those of the unit");
}

// ---------------------------------------------------------------------------
// Whole processes: start-up to the first word shown, and peak memory.

struct ProcessRun
{
    bool ok = false;
    QString error;
    double shownSeconds = 0.0; // from just before the spawn to the first word shown
    double exitSeconds = 0.0;  // to the end of the process
    double closeSeconds = 0.0; // from the window's close to the end of the process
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
    qint64 done = 0;
    qint64 peakKilobytes = 0;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("shown "))
            shown = line.mid(6).toLongLong();
        else if (line.startsWith("done "))
            done = line.mid(5).toLongLong();
        else if (line.startsWith("peak_kb "))
            peakKilobytes = line.mid(8).toLongLong();
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || shown == 0 || peakKilobytes == 0) {
        run.error = QStringLiteral("%1 %2 %3")
                        .arg(program, arguments.join(u' '),
                             timedOut ? QStringLiteral("did not end within two minutes")
                                      : QStringLiteral("did not show its window and end cleanly"));
        return run;
    }
    run.ok = true;
    run.shownSeconds = secondsBetween(start, shown);
    run.exitSeconds = secondsBetween(start, end);
    run.closeSeconds = done == 0 ? 0.0 : secondsBetween(done, end);
    run.peakResidentMegabytes = static_cast<double>(peakKilobytes) / 1024.0;
    return run;
}

QString benchProgram(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1StringView(name));
}

struct Started
{
    const char *counter;
    const char *program;
    QStringList arguments;
    const char *closeCounter = nullptr; // the time from the window's close to the process's end
};

// Each repetition starts every process once, in turn.
void processes(benchmark::State &state, const std::vector<Started> &started, bool memory)
{
    releaseStudy();
    for (auto _ : state) {
        double first = 0.0;
        for (const Started &s : started) {
            const ProcessRun run = runProbe(benchProgram(s.program), s.arguments);
            if (!run.ok) {
                state.SkipWithError(run.error.toStdString().c_str());
                return;
            }
            const double figure = memory ? run.peakResidentMegabytes : run.shownSeconds * 1e3;
            state.counters[s.counter] = figure;
            if (s.closeCounter)
                state.counters[s.closeCounter] = run.closeSeconds * 1e3;
            if (&s == &started.front())
                first = run.shownSeconds;
        }
        state.SetIterationTime(first);
    }
}

// lexivox-library dump of the big library's largest table beside mdb-export
// of the same table, both reading one clear copy of its database.
struct DumpSetup
{
    QString database; // the clear copy
    QString table;
    QString password;
    QString error;
};

DumpSetup prepareDump(const QString &library)
{
    static QTemporaryDir folder;
    DumpSetup setup;
    setup.database = folder.filePath(layout::kDatabaseFileName);
    setup.password = app::readLibraryPassword(library, library);
    QFile::remove(setup.database);
    if (!folder.isValid() || !QFile::copy(QDir(library).filePath(layout::kDatabaseFileName), setup.database) ||
        !scrambler::flipPath(setup.database, scrambler::Form::Clear).ok()) {
        setup.error = QStringLiteral("cannot make a clear copy of the big library's database");
        return setup;
    }
    const QString connection = jet::buildConnectionString(setup.password, setup.database);
    const auto tables = jet::listTables(connection);
    int most = -1;
    for (const QString &table : tables ? tables.value() : QStringList()) {
        const auto recordset = jet::createRecordset();
        if (!recordset->open(table, connection) && recordset->recordCount() > most) {
            most = recordset->recordCount();
            setup.table = table;
        }
    }
    if (setup.table.isEmpty())
        setup.error = QStringLiteral("the big library's tables cannot be read");
    return setup;
}

// Seconds from start to end of a process whose output is thrown away; negative when it fails.
double timedRun(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void dumpTable(benchmark::State &state, const DumpSetup &setup)
{
    if (!setup.error.isEmpty()) {
        state.SkipWithError(setup.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const double dump =
            timedRun(benchProgram("lexivox-library"), {QStringLiteral("dump"), setup.database, setup.table,
                                                       QStringLiteral("--password"), setup.password});
        const double exported = timedRun(QStringLiteral("mdb-export"), {setup.database, setup.table});
        if (dump < 0 || exported < 0) {
            state.SkipWithError("lexivox-library dump or mdb-export failed");
            return;
        }
        state.counters["dump_ms"] = dump * 1e3;
        state.counters["mdbExport_ms"] = exported * 1e3;
        state.SetIterationTime(dump);
    }
}

// ---------------------------------------------------------------------------
// Results.

struct Figure
{
    // statistic (median, p99, ...) -> counter -> value of the counter
    std::map<std::string, std::map<std::string, double>> counters;
    bool failed = false;
    std::string error;
};

class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    CollectingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OutputOptions(OO_Tabular | OO_Color) : OO_Tabular) {}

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
            for (const auto &[name, counter] : run.counters)
                figure.counters[run.aggregate_name][name] = counter.value;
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
    const char *benchmark;
    const char *statistic;
    const char *measured; // counters of the benchmark
    const char *floor;    // empty: an absolute limit, in `target`
    const char *unit;
    double target;    // the ratio the measured figure may reach (0: none)
    double allowance; // or, for memory: the megabytes it may lie above its floor
};

const Comparison kComparisons[] = {
    {"word step (median)", "WordStep", "median", "step_ms", "floor_ms", "ms", 1.5, 0},
    {"word step (99th percentile)", "WordStep", "p99", "step_ms", "", "ms", 16.0, 0},
    {"word step with paint (median)", "WordStep", "median", "painted_ms", "floor_ms", "ms", 0, 0},
    {"read-only step vs in place (median)", "WordStep", "median", "readOnlyStep_ms", "step_ms", "ms", 0, 0},
    {"read-only step (99th percentile)", "WordStep", "p99", "readOnlyStep_ms", "", "ms", 0, 0},
    {"word step with paint (99th pct.)", "WordStep", "p99", "painted_ms", "", "ms", 0, 0},
    {"unit load (median)", "UnitLoad", "median", "loadUnit_ms", "plainScan_ms", "ms", 1.5, 0},
    {"dump of the largest table vs mdb-export", "Dump", "median", "dump_ms", "mdbExport_ms", "ms", 1.2, 0},
    {"start-up, demo library", "StartUp", "median", "demo_ms", "bareWindow_ms", "ms", 1.2, 0},
    {"start-up, big library", "StartUp", "median", "big_ms", "bareWindow_ms", "ms", 1.5, 0},
    {"start-up, demo, vs window w/ text", "StartUp", "median", "demo_ms", "bareWindowWithText_ms", "ms", 0, 0},
    {"start-up, big, vs window w/ text", "StartUp", "median", "big_ms", "bareWindowWithText_ms", "ms", 0, 0},
    {"end after the close, demo library", "StartUp", "median", "demoClose_ms", "bareWindowClose_ms", "ms", 0, 0},
    {"end after the close, big library", "StartUp", "median", "bigClose_ms", "bareWindowClose_ms", "ms", 0, 0},
    {"end after the close, demo, spoken", "StartUp", "median", "demoSpokenClose_ms", "bareWindowClose_ms", "ms", 0, 0},
    {"memory, big library, 1000 steps", "Memory", "median", "big_MB", "bareWindow_MB", "MB", 0, 15},
    {"memory, big, vs window w/ text", "Memory", "median", "big_MB", "bareWindowWithText_MB", "MB", 0, 0},
};

bool value(const CollectingReporter &reporter, const char *benchmark, const char *statistic, const char *counter,
           double *out)
{
    const auto figure = reporter.figures.find(benchmark);
    if (figure == reporter.figures.end() || figure->second.failed)
        return false;
    const auto values = figure->second.counters.find(statistic);
    if (values == figure->second.counters.end())
        return false;
    const auto at = values->second.find(counter);
    if (at == values->second.end())
        return false;
    *out = at->second;
    return true;
}

int report(const CollectingReporter &reporter)
{
    QJsonArray comparisons;
    int missed = 0;
    std::printf("\n%-34s %12s %12s %8s  %-18s\n", "figure", "measured", "floor", "ratio", "target");
    for (const Comparison &c : kComparisons) {
        const bool relative = *c.floor != 0;
        const bool hasTarget = c.target > 0 || c.allowance > 0;
        QJsonObject entry{{QStringLiteral("figure"), QString::fromUtf8(c.name)},
                          {QStringLiteral("benchmark"), QString::fromUtf8(c.benchmark)},
                          {QStringLiteral("statistic"), QString::fromUtf8(c.statistic)},
                          {QStringLiteral("measured_counter"), QString::fromUtf8(c.measured)},
                          {QStringLiteral("unit"), QString::fromUtf8(c.unit)}};
        double measured = 0.0;
        double floor = 0.0;
        if (!value(reporter, c.benchmark, c.statistic, c.measured, &measured) ||
            (relative && (!value(reporter, c.benchmark, c.statistic, c.floor, &floor) || floor <= 0.0))) {
            std::printf("%-34s %12s %12s %8s  %-18s %s\n", c.name, "-", "-", "-", "", "not measured");
            entry.insert(QStringLiteral("met"), QJsonValue());
            comparisons.append(entry);
            missed += hasTarget;
            continue;
        }
        char target[40] = "";
        bool met = true;
        if (c.allowance > 0) {
            met = measured <= floor + c.allowance;
            std::snprintf(target, sizeof target, "<= floor + %.0f %s", c.allowance, c.unit);
            entry.insert(QStringLiteral("target_allowance"), c.allowance);
        } else if (c.target > 0 && relative) {
            met = measured / floor <= c.target;
            std::snprintf(target, sizeof target, "<= %.1f x", c.target);
            entry.insert(QStringLiteral("target_ratio"), c.target);
        } else if (c.target > 0) {
            met = measured < c.target;
            std::snprintf(target, sizeof target, "< %.0f %s", c.target, c.unit);
            entry.insert(QStringLiteral("target_limit"), c.target);
        }
        missed += hasTarget && !met;
        const char *verdict = !hasTarget ? "" : met ? "met" : "MISSED";
        entry.insert(QStringLiteral("measured"), measured);
        if (relative) {
            const double ratio = measured / floor;
            std::printf("%-34s %9.3f %-2s %9.3f %-2s %7.2fx  %-18s %s\n", c.name, measured, c.unit, floor, c.unit,
                        ratio, target, verdict);
            entry.insert(QStringLiteral("floor_counter"), QString::fromUtf8(c.floor));
            entry.insert(QStringLiteral("floor"), floor);
            entry.insert(QStringLiteral("ratio"), ratio);
        } else {
            std::printf("%-34s %9.3f %-2s %12s %8s  %-18s %s\n", c.name, measured, c.unit, "", "", target, verdict);
        }
        entry.insert(QStringLiteral("met"), hasTarget ? QJsonValue(met) : QJsonValue());
        comparisons.append(entry);
    }

    QJsonObject benchmarks;
    for (const auto &[name, figure] : reporter.figures) {
        QJsonObject entry;
        for (const auto &[statistic, counters] : figure.counters) {
            QJsonObject values;
            for (const auto &[counter, v] : counters)
                values.insert(QString::fromStdString(counter), v);
            entry.insert(QString::fromStdString(statistic), values);
        }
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
        std::printf("%d target(s) missed or not measured.\n", missed);
    return 0;
}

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
    const QString demo = g_options.demo;
    const QString big = g_options.library;
    const QString steps = QString::number(g_options.steps);

    // One step per repetition: the median and the 99th percentile are those of
    // single steps.
    benchmark::RegisterBenchmark("WordStep", wordStep)
        ->Unit(kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(g_options.steps)
        ->ComputeStatistics("p99", p99)
        ->ReportAggregatesOnly();
    benchmark::RegisterBenchmark("UnitLoad", unitLoad)
        ->Unit(kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(g_options.loads)
        ->ReportAggregatesOnly();

    const QString text = QStringLiteral("--text");
    const QString speak = QStringLiteral("--speak");
    const std::vector<Started> startUps{{"bareWindow_ms", "lexivox-bench-bare-window", {}, "bareWindowClose_ms"},
                                        {"bareWindowWithText_ms", "lexivox-bench-bare-window", {text}},
                                        {"demo_ms", "lexivox-bench-probe", {demo}, "demoClose_ms"},
                                        {"big_ms", "lexivox-bench-probe", {big}, "bigClose_ms"},
                                        {"demoSpoken_ms", "lexivox-bench-probe", {speak, demo}, "demoSpokenClose_ms"}};
    benchmark::RegisterBenchmark("StartUp", [startUps](benchmark::State &s) { processes(s, startUps, false); })
        ->Unit(kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(g_options.runs)
        ->ReportAggregatesOnly();

    const DumpSetup dump = prepareDump(big);
    benchmark::RegisterBenchmark("Dump", [dump](benchmark::State &s) { dumpTable(s, dump); })
        ->Unit(kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(g_options.runs)
        ->ReportAggregatesOnly();

    const QString stepsOption = QStringLiteral("--steps");
    const std::vector<Started> memories{{"bareWindow_MB", "lexivox-bench-bare-window", {}},
                                        {"bareWindowWithText_MB", "lexivox-bench-bare-window", {text}},
                                        {"big_MB", "lexivox-bench-probe", {stepsOption, steps, big}}};
    benchmark::RegisterBenchmark("Memory", [memories](benchmark::State &s) { processes(s, memories, true); })
        ->Unit(kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(std::min(g_options.runs, 3))
        ->ReportAggregatesOnly();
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
