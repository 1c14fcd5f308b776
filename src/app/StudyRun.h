#pragma once

#include "app/StudySession.h"
#include "app/TerminationSignals.h"
#include "audio/WaveAudioDevice.h"
#include "folder/InstanceLock.h"
#include "folder/LibraryAccess.h"
#include "folder/LibraryFolder.h"
#include "folder/SettingsFile.h"
#include "library/WordLibrary.h"
#include "scrambler/LibraryFiles.h"
#include "study_window/FormMain.h"

#include <QString>

#include <memory>
#include <optional>
#include <thread>

class QWidget;

namespace lexivox::app {

// One run on a library folder: the folder held open, the choice between using
// the library in place and read-only (said on stderr when `verbose`); in
// place the one-copy lock and recovery after a run that did not end cleanly;
// the study window from its load to its unload. The settings file is looked
// for in the library folder, then in `settingsFolder`. Where the choice waits
// for the files of large media folders, the run starts as a read-only one and
// becomes the one chosen when the choice comes (`accessOptions` say what is
// large).
//
// What the run holds is declared in the order it is needed, so that it goes
// in the reverse: the window's session puts every file back before the
// library, its lock and its folder go. A thread that reaches into the run is
// stopped and joined before anything it uses is destroyed.
class StudyRun
{
public:
    StudyRun(QString libraryFolder, QString settingsFolder, bool verbose = false,
             folder::AccessOptions accessOptions = {});
    ~StudyRun();
    StudyRun(const StudyRun &) = delete;
    StudyRun &operator=(const StudyRun &) = delete;

    // Runs the study window until it closes; the process's exit code. Once.
    int exec();

private:
    bool openFolder();
    bool beingReplaced() const;
    bool decideAccess();
    bool takeLockFor(const folder::AccessDecision &decided);
    bool takeLock();
    void showRefusedLock() const;
    void sayMode(const folder::AccessDecision &decided) const;
    void sayLockKind() const;
    bool needsRecovery() const;
    void buildWindow();
    bool load();
    void settle(const folder::AccessDecision &decided);
    int study();
    void requestEnd();

    const QString m_libraryFolder;
    const QString m_settingsFolder;
    const bool m_verbose;
    const folder::AccessOptions m_accessOptions;

    // Fonts, the picture decoder and the icon load on a thread of their own
    // from the start; the window finds them loaded, or waits for them. It
    // uses nothing of the run.
    std::jthread m_windowResources;

    std::shared_ptr<const folder::LibraryFolder> m_folder;
    std::optional<scrambler::LibraryFiles> m_files;
    folder::LibrarySettings m_settings;
    std::unique_ptr<folder::AccessCheck> m_check;
    std::optional<folder::AccessDecision> m_access;
    bool m_decidedAtOnce = false;
    std::optional<folder::InstanceLock> m_lock;
    // Written by takeLock(), on the opening's thread when the lock is taken
    // there: read on this thread only once the opening has been waited for.
    std::optional<folder::InstanceLock::Result> m_locked;
    bool m_replacing = false;
    bool m_lockOnOpening = false;
    std::optional<library::WordLibrary> m_library;
    std::unique_ptr<audio::WaveAudioDevice> m_device;
    std::optional<study_window::FormMain> m_window;
    std::optional<StudySession> m_session;
    bool m_loaded = false;

    // The library opens on this thread while the window is built. Its thread
    // runs from the start (one started while others load fonts and plugins
    // may wait for them to start running) and is joined before any member
    // above goes.
    LibraryOpening m_opening;
    // Last, so that no request to end reaches a run that is going.
    TerminationSignals m_termination;
    QWidget *m_shown = nullptr;
    bool m_terminationRequested = false;
};

} // namespace lexivox::app
