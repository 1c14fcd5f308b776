#pragma once

#include "core/Result.h"
#include "editor/EditorDocument.h"

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The library as it stands, tried in the learner's window: built into a
// folder of its own under the user's runtime folder, which the learner's
// program uses read-only and which goes when that window closes (or when
// the editor does: the window goes with it).
namespace lexivox::editor {

class TrialRun : public QObject
{
    Q_OBJECT
public:
    // The learner's program and the arguments it takes before the library folder.
    struct Command
    {
        QString program;
        QStringList arguments;
    };
    // The learner's program beside the editor, or the one the PATH finds.
    static Command learnersProgram();

    // Builds `document` and opens the learner's window on it; on an error
    // nothing is left behind.
    static Result<std::unique_ptr<TrialRun>> start(const EditorDocument &document, const Command &command);
    ~TrialRun() override;

    QString folder() const { return m_folder->path(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

signals:
    // The learner's window closed; the folder is gone.
    void ended(int exitCode);

private:
    explicit TrialRun(std::unique_ptr<QTemporaryDir> folder);

    std::unique_ptr<QTemporaryDir> m_folder;
    QProcess m_process;
};

// Where the trial libraries are built: lexivox-editor/ in the user's runtime folder.
QString trialsFolder();

} // namespace lexivox::editor
