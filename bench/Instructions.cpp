#include "Instructions.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#ifdef LEXIVOX_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include <algorithm>

namespace lexivox::bench {

namespace {

constexpr int kTimeoutMs = 30 * 60 * 1000;

bool runValgrind(const QStringList &arguments, const QProcessEnvironment &environment, QByteArray *log, QString *error)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("valgrind"), arguments);
    if (!process.waitForStarted()) {
        *error = QStringLiteral("cannot start valgrind");
        return false;
    }
    if (!process.waitForFinished(kTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        *error = QStringLiteral("valgrind %1 did not end cleanly: %2")
                     .arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAllStandardError().right(400)));
        return false;
    }
    *log = process.readAllStandardError();
    return true;
}

} // namespace

bool underCallgrind()
{
    return RUNNING_ON_VALGRIND != 0;
}

void startRegion()
{
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
}

void endRegion(const char *name)
{
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(name);
}

double countProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                    QString *error)
{
    QByteArray log;
    if (!runValgrind(
            QStringList{QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=/dev/null"), program} +
                arguments,
            environment, &log, error))
        return -1.0;
    // The count of the process started, not of a child it forked (valgrind
    // follows forks, and each child reports its own count at its end).
    const QString text = QString::fromLocal8Bit(log);
    static const QRegularExpression first(QStringLiteral("^==(\\d+)=="), QRegularExpression::MultilineOption);
    const auto pid = first.match(text);
    const auto match =
        pid.hasMatch()
            ? QRegularExpression(QStringLiteral("==%1== Collected : (\\d+)").arg(pid.captured(1))).match(text)
            : QRegularExpressionMatch();
    if (!match.hasMatch()) {
        *error = QStringLiteral("callgrind gave no count for %1").arg(program);
        return -1.0;
    }
    return match.captured(1).toDouble();
}

std::map<std::string, std::vector<double>> countRegions(const QString &program, const QStringList &arguments,
                                                        const QProcessEnvironment &environment, QString *error)
{
    std::map<std::string, std::vector<double>> counts;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        *error = QStringLiteral("cannot make a folder for callgrind's files");
        return counts;
    }
    QByteArray log;
    const QString out = folder.filePath(QStringLiteral("counts"));
    if (!runValgrind(QStringList{QStringLiteral("--tool=callgrind"), QStringLiteral("--collect-atstart=no"),
                                 QStringLiteral("--callgrind-out-file=") + out, program} +
                         arguments,
                     environment, &log, error))
        return counts;
    // One file per dump, "counts.N" in the order of the dumps; the last one,
    // written at the end, has no region's name.
    std::vector<std::pair<int, QString>> files;
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files)) {
        bool number = false;
        const int n = name.section(u'.', -1).toInt(&number);
        if (name.startsWith(QStringLiteral("counts.")) && number)
            files.emplace_back(n, folder.filePath(name));
    }
    std::sort(files.begin(), files.end());
    static const QByteArray trigger = "desc: Trigger: Client Request: ";
    for (const auto &[n, path] : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray region;
        double total = -1.0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.startsWith(trigger))
                region = line.mid(trigger.size());
            else if (line.startsWith("summary: ") || line.startsWith("totals: "))
                total = line.mid(line.indexOf(' ') + 1).split(' ').value(0).toDouble();
        }
        if (!region.isEmpty() && total >= 0)
            counts[region.toStdString()].push_back(total);
    }
    if (counts.empty())
        *error = QStringLiteral("callgrind wrote no region of %1").arg(program);
    return counts;
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace lexivox::bench
