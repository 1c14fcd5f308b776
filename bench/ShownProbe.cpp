#include "ShownProbe.h"

#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace lexivox::bench {

namespace {
// With --exit-when-shown the process ends right after "shown": an instruction
// count of the whole process is then that of its start-up.
bool g_exitWhenShown = false;
} // namespace

ShownProbe::ShownProbe(std::function<bool(QWidget *)> accepts, std::function<void(QWidget *)> afterShown)
    : m_accepts(std::move(accepts)), m_afterShown(std::move(afterShown))
{
}

qint64 ShownProbe::monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool ShownProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && m_accepts(widget)) {
            m_seen = true;
            // The paint event is delivered before the window is painted and
            // flushed; a zero timer runs once that is over.
            QTimer::singleShot(0, widget, [this, widget] { report(widget); });
        }
    }
    return QObject::eventFilter(watched, event);
}

// The high-water mark of this process's resident set. The parent can't take it
// from wait4(): a child started by posix_spawn carries the parent's peak over exec.
qint64 ShownProbe::peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

ShownProbe::Rollup ShownProbe::memoryRollup()
{
    Rollup rollup;
    QFile smaps(QStringLiteral("/proc/self/smaps_rollup"));
    if (!smaps.open(QIODevice::ReadOnly))
        return rollup;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const auto kilobytes = [&line](qsizetype from) {
            return line.mid(from).trimmed().split(' ').value(0).toLongLong();
        };
        if (line.startsWith("Pss:"))
            rollup.pssKilobytes = kilobytes(4);
        else if (line.startsWith("Private_Dirty:"))
            rollup.privateDirtyKilobytes = kilobytes(14);
    }
    return rollup;
}

void ShownProbe::report(QWidget *window)
{
    std::printf("shown %lld\n", static_cast<long long>(monotonicNanoseconds()));
    std::fflush(stdout);
    if (g_exitWhenShown)
        std::_Exit(0);
    if (m_afterShown)
        m_afterShown(window);
    std::printf("done %lld\n", static_cast<long long>(monotonicNanoseconds()));
    std::printf("peak_kb %lld\n", peakResidentKilobytes());
    const Rollup rollup = memoryRollup();
    std::printf("pss_kb %lld\n", static_cast<long long>(rollup.pssKilobytes));
    std::printf("private_dirty_kb %lld\n", static_cast<long long>(rollup.privateDirtyKilobytes));
    std::fflush(stdout);
    window->close();
}

int takeStepsOption(int &argc, char **argv)
{
    int steps = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            steps = std::atoi(argv[++i]);
            continue;
        }
        if (std::strcmp(argv[i], "--exit-when-shown") == 0) {
            g_exitWhenShown = true;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return steps;
}

} // namespace lexivox::bench
