#pragma once

#include <QString>

#include <sys/types.h>

namespace lexivox::bench {

// When a process's top-level window was first seen painted on an X display,
// watched from outside the process: the server's root window is polled for a
// mapped window whose _NET_WM_PID is the process, and that window's pixels are
// read back on every poll. The window counts as painted at the first poll whose
// pixels already look as they do once the window has settled (nothing changed
// for `settleMs`); each poll takes a few milliseconds, which bounds the
// resolution.
struct OutsideWatch
{
    bool ok = false;
    QString error;
    qint64 mappedNs = 0;  // CLOCK_MONOTONIC: first poll that saw the window mapped
    qint64 paintedNs = 0; // first poll whose pixels match the settled window
    int polls = 0;
    double meanPollMs = 0.0;
};

// Polls `display` (e.g. ":99") for the window of `pid` until it has been
// unchanged for `settleMs` or `timeoutMs` have passed since the call.
OutsideWatch watchFirstPaint(const QString &display, pid_t pid, int settleMs, int timeoutMs);

} // namespace lexivox::bench
