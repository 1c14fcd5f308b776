#include "editor/TrialRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace lexivox::editor {

namespace {

// A folder is named for the editor that made it: one whose editor ended
// without removing it (a crash) is removed by the next trial.
void removeOrphans(const QString &base)
{
    const QStringList entries = QDir(base).entryList({QStringLiteral("try-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const pid_t owner = pid_t(entry.section(u'-', 1, 1).toLongLong(&ok));
        if (ok && owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
            QDir(QDir(base).filePath(entry)).removeRecursively();
    }
}

} // namespace

QString trialsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("lexivox-editor"));
}

TrialRun::Command TrialRun::learnersProgram()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lexivox"));
    return {QFileInfo(beside).isExecutable() ? beside : QStringLiteral("lexivox"), {}};
}

TrialRun::TrialRun(std::unique_ptr<QTemporaryDir> folder) : m_folder(std::move(folder))
{
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    connect(&m_process, &QProcess::finished, this, [this](int exitCode) {
        m_folder->remove();
        emit ended(exitCode);
    });
}

TrialRun::~TrialRun()
{
    // The learner's window does not outlive the editor: its library goes now.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

Result<std::unique_ptr<TrialRun>> TrialRun::start(const EditorDocument &document, const Command &command)
{
    const QString base = trialsFolder();
    if (base.isEmpty() || !QDir().mkpath(base))
        return Error{ErrorKind::WriteFailed, tr("there is no runtime folder to build the library in")};
    removeOrphans(base);
    auto folder =
        std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("try-%1-XXXXXX").arg(::getpid())));
    if (!folder->isValid())
        return Error{ErrorKind::WriteFailed,
                     tr("cannot create a folder in %1: %2").arg(QDir::toNativeSeparators(base), folder->errorString())};
    const QString library = QDir(folder->path()).filePath(QStringLiteral("library"));
    if (auto error = buildTrialLibrary(document, library))
        return *error;
    std::unique_ptr<TrialRun> run(new TrialRun(std::move(folder)));
    run->m_process.start(command.program, QStringList(command.arguments) << library);
    if (!run->m_process.waitForStarted(10000))
        return Error{ToolErrorKind::Refused,
                     tr("cannot start %1: %2").arg(QDir::toNativeSeparators(command.program),
                                                   run->m_process.errorString())};
    return run;
}

} // namespace lexivox::editor
