#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace lexivox::bench {

// The moment a window is there for the user, as seen from inside a process
// started by the start-up benchmark: the first paint of a top-level window that
// `accepts` has been done. Prints "shown <ns>" on stdout (CLOCK_MONOTONIC, the
// clock the benchmark started the process by), runs `afterShown`, prints
// "done <ns>", "peak_kb <peak resident size>", "pss_kb <n>" and
// "private_dirty_kb <n>", and closes the window the way its close box would.
class ShownProbe : public QObject
{
public:
    ShownProbe(std::function<bool(QWidget *)> accepts, std::function<void(QWidget *)> afterShown = {});

    bool eventFilter(QObject *watched, QEvent *event) override;

    static qint64 monotonicNanoseconds();
    static qint64 peakResidentKilobytes();
    // Memory as the machine pays it, from /proc/self/smaps_rollup: the
    // proportional set size (shared pages split among their users) and the
    // private dirty pages (what only this process holds and could not drop).
    struct Rollup
    {
        qint64 pssKilobytes = 0;
        qint64 privateDirtyKilobytes = 0;
    };
    static Rollup memoryRollup();

private:
    void report(QWidget *window);

    std::function<bool(QWidget *)> m_accepts;
    std::function<void(QWidget *)> m_afterShown;
    bool m_seen = false;
};

// "--steps N" from the command line, taken out of argv. 0 without it.
// "--exit-when-shown" is taken out too: the process then ends right after it
// prints "shown", without closing its window or any of its own ending.
int takeStepsOption(int &argc, char **argv);

} // namespace lexivox::bench
