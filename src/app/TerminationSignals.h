#pragma once

#include <QObject>

class QSocketNotifier;

namespace lexivox::app {

// Turns SIGTERM, SIGINT and SIGHUP (logout, shutdown, Ctrl+C) into a Qt signal
// delivered on the main thread, so the program can end the way its close box
// ends it. The handler only writes one byte to a pipe; everything else runs in
// the event loop. One instance at a time; the previous handlers come back when
// it is destroyed.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool isActive() const { return m_notifier != nullptr; }

signals:
    void requested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace lexivox::app
