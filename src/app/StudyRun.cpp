#include "app/StudyRun.h"

#include "app/MediaRecovery.h"
#include "app/Program.h"
#include "app/Translate.h"
#include "core/LibraryLayout.h"
#include "core/Replacement.h"
#include "study_window/WindowResources.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

namespace lexivox::app {

using folder::InstanceLock;
using folder::LockMode;

namespace {

// `holder`: who holds the library's lock, as the system names it ("lexivox,
// process 4242"), or empty.
void showAlreadyRunning(const QString &libraryFolder, const QString &holder)
{
    const QString folder = QDir::toNativeSeparators(libraryFolder);
    QString message;
    if (holder.isEmpty())
        message = lexivox::tr("Lexivox is already running on the word library in %1.").arg(folder);
    else if (holder.startsWith(QLatin1String("lexivox,")))
        message = lexivox::tr("Lexivox is already running on the word library in %1 (%2).").arg(folder, holder);
    else
        message = lexivox::tr("The word library in %1 is in use by another program (%2); "
                              "Lexivox can use it once that one ends.")
                      .arg(folder, holder);
    showFailure(QMessageBox::Information, message);
}

void showLibraryFailure(const QString &message)
{
    printError(message);
    StudySession::showLibraryFailure(nullptr, message);
}

QString replacingMessage()
{
    return lexivox::tr("this library is being replaced; run lexivox-library repair");
}

// Calls `then` once, when `window` has been painted for the first time
// (the paint and its flush over), or kFirstPaintWait after it was made, which
// ever comes first.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget &window, std::function<void()> then) : m_then(std::move(then))
    {
        window.installEventFilter(this);
        QTimer::singleShot(kFirstPaintWait, this, &FirstPaint::done);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, &FirstPaint::done);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr std::chrono::milliseconds kFirstPaintWait{500};

    void done()
    {
        if (auto then = std::exchange(m_then, nullptr))
            then();
    }

    std::function<void()> m_then;
};

} // namespace

StudyRun::StudyRun(QString libraryFolder, QString settingsFolder, bool verbose, folder::AccessOptions accessOptions)
    : m_libraryFolder(std::move(libraryFolder)), m_settingsFolder(std::move(settingsFolder)), m_verbose(verbose),
      m_accessOptions(std::move(accessOptions))
{
    // After the opening's thread: see LibraryOpening.
    m_windowResources = std::jthread(&study_window::loadWindowResources);
    QObject::connect(&m_termination, &TerminationSignals::requested, &m_termination, [this] { requestEnd(); });
}

StudyRun::~StudyRun()
{
    // No decision comes once the run starts to go; then the files go back
    // while the lock is still held (a run that never loaded has none out).
    if (m_check)
        m_check->cancel();
    if (m_loaded)
        m_session->unload();
}

int StudyRun::exec()
{
    if (!openFolder() || !decideAccess())
        return 1;
    buildWindow();
    if (!load())
        return 1;
    if (m_terminationRequested) {
        m_session->unload();
        return m_session->failed() ? 1 : 0;
    }
    return study();
}

void StudyRun::requestEnd()
{
    m_terminationRequested = true;
    closeEverything(m_shown);
}

bool StudyRun::openFolder()
{
    // The folder is held open from here on, and every file reached through it.
    auto opened = folder::LibraryFolder::open(m_libraryFolder);
    if (!opened) {
        showLibraryFailure(opened.error().message);
        return false;
    }
    m_folder = std::move(opened).value();
    m_files.emplace(m_folder);
    // A library that the tool was replacing when it stopped is half old and
    // half new: not a file of it is touched, not even read, until the tool
    // has finished the replacement.
    if (beingReplaced()) {
        showLibraryFailure(replacingMessage());
        return false;
    }
    // lexivox.ini, read once for the run: the library's own, then the installed one.
    m_settings = folder::readLibrarySettings(*m_folder, m_settingsFolder);
    return true;
}

bool StudyRun::beingReplaced() const
{
    return m_folder->look(layout::kReplacementRecord).type != folder::EntryType::None;
}

// A run that ended without its unload is known by the files' forms, as
// repair knows it, never by a trace of a lock: a clear database, or clear
// media at rest (a database put in place since, by an import, is scrambled).
// The media are looked at on every start in place.
bool StudyRun::needsRecovery() const
{
    return m_files->detectFileForm(layout::kDatabaseFileName) == scrambler::DetectedForm::Clear;
}

// What costs little is decided here; the files of media folders of many
// thousands are looked at once the window has come up.
bool StudyRun::decideAccess()
{
    folder::AccessOptions heldOptions = m_accessOptions;
    heldOptions.heldUntilReleased = true;
    heldOptions.settings = m_settings;
    m_check = std::make_unique<folder::AccessCheck>(*m_folder, heldOptions);
    m_access = m_check->decision();
    m_decidedAtOnce = m_access.has_value();
    if (!m_access) {
        // In place as far as is known yet: the lock is taken now, and given
        // back if the library turns out read-only. A run that meets another
        // copy or the traces of a crash waits for the decision instead, and
        // goes on as a run that knew it from the start.
        m_lock.emplace(*m_folder, LockMode::Exclusive);
        if (!needsRecovery())
            m_locked = m_lock->acquire();
        if (m_locked != InstanceLock::Result::Acquired)
            m_access = m_check->wait();
    }
    if (!m_access)
        return true;
    sayMode(*m_access);
    if (takeLockFor(*m_access))
        return true;
    showRefusedLock();
    return false;
}

// In place the library's lock is exclusive. A library used read-only is
// never written: no recovery, and a shared lock, so that any number of
// copies read it while no command of the tool replaces its files.
bool StudyRun::takeLockFor(const folder::AccessDecision &decided)
{
    if (decided.mode == folder::AccessMode::InPlace) {
        if (!m_lock)
            m_lock.emplace(*m_folder, LockMode::Exclusive);
        // Known at once to be in place: the lock is taken on the library's
        // own thread, just before it opens the library, while the window is
        // built.
        if (m_decidedAtOnce) {
            m_lockOnOpening = true;
            return true;
        }
        return takeLock();
    }
    if (m_locked == InstanceLock::Result::Acquired) {
        m_lock->share();
        return true;
    }
    m_lock.emplace(*m_folder, LockMode::Shared);
    m_locked = m_lock->acquire();
    if (m_locked != InstanceLock::Result::Acquired)
        return false;
    sayLockKind();
    return true;
}

// In place: the lock, then the traces of a run that died put away. Runs on
// either thread; false when the lock is refused.
bool StudyRun::takeLock()
{
    if (!m_locked)
        m_locked = m_lock->acquire();
    if (m_locked == InstanceLock::Result::HeldElsewhere || m_locked == InstanceLock::Result::Failed)
        return false;
    sayLockKind();
    // A build stopped since the look at the start.
    if (beingReplaced()) {
        m_replacing = true;
        return false;
    }
    // A run that died left its current word's media clear (and maybe the
    // database, which the library's own flip copes with): put them back first.
    const MediaRecovery recovery = scrambleClearMedia(*m_files);
    for (const QString &failure : recovery.failures)
        printError(failure);
    return true;
}

// Says why a refused lock ends the run.
void StudyRun::showRefusedLock() const
{
    if (m_replacing)
        showLibraryFailure(replacingMessage());
    else if (m_locked == InstanceLock::Result::HeldElsewhere)
        showAlreadyRunning(m_libraryFolder, m_lock->holder());
    else
        showFailure(QMessageBox::Critical, lexivox::tr("Lexivox cannot write its lock file %1.")
                                               .arg(QDir::toNativeSeparators(m_lock->lockFilePath())));
}

void StudyRun::sayMode(const folder::AccessDecision &decided) const
{
    if (!m_verbose)
        return;
    const QString folderName = QDir::toNativeSeparators(m_libraryFolder);
    printError(decided.mode == folder::AccessMode::InPlace
                   ? lexivox::tr("using the library in %1 in place").arg(folderName)
                   : lexivox::tr("using the library in %1 read-only: %2").arg(folderName, decided.reason));
}

// Where the folder itself cannot be locked, stderr says what stands in.
void StudyRun::sayLockKind() const
{
    if (m_lock->fallbackReason().isEmpty())
        return;
    const QString folderName = QDir::toNativeSeparators(m_libraryFolder);
    switch (m_lock->kind()) {
    case InstanceLock::Kind::LockFile:
        printError(lexivox::tr("the library folder %1 cannot be locked (%2): the lock is "
                               "taken on its file %3 instead")
                       .arg(folderName, m_lock->fallbackReason(), folder::kFolderLockFileName));
        break;
    case InstanceLock::Kind::RuntimeFile:
        printError(lexivox::tr("the library folder %1 cannot be locked (%2): the lock "
                               "file %3 holds only for this user on this machine")
                       .arg(folderName, m_lock->fallbackReason(), QDir::toNativeSeparators(m_lock->lockFilePath())));
        break;
    case InstanceLock::Kind::Folder:
    case InstanceLock::Kind::None:
        printError(lexivox::tr("the library folder %1 cannot be locked (%2): this "
                               "read-only run takes no lock")
                       .arg(folderName, m_lock->fallbackReason()));
        break;
    }
}

// The library opens on its own thread while the device and the window are
// made here.
void StudyRun::buildWindow()
{
    const folder::AccessMode mode = m_access ? m_access->mode : folder::AccessMode::Pending;
    study_window::FormMain::installFontSubstitutions();
    m_library.emplace(m_folder, mode, m_settings.password.value_or(QString()));
    m_library->setJet3CodePage(m_settings.jet3CodePage);
    // Nothing else reaches the library until the load has taken the result.
    m_opening.open(*m_library, m_lockOnOpening ? std::function<bool()>([this] { return takeLock(); }) : nullptr);
    // The device is given a word's media as its file name, and asks the
    // library for the recording's bytes at its "Open".
    library::WordLibrary *library = &*m_library;
    m_device = audio::createSdlAudioDevice(
        [library](const QVariant &fileName) { return library->recordingBytes(fileName.value<folder::WordMedia>()); });
    m_window.emplace(*m_library, *m_device);
}

bool StudyRun::load()
{
    // A lock refused ends the run before the library is opened, as it would
    // have before the window was built.
    m_opening.wait();
    if (m_lockOnOpening &&
        (m_replacing || m_locked == InstanceLock::Result::HeldElsewhere || m_locked == InstanceLock::Result::Failed)) {
        showRefusedLock();
        return false;
    }
    m_session.emplace(*m_window);
    if (!m_access) {
        // Taken in between two events, like a learner's click; the check is
        // cancelled before the session goes.
        StudySession *session = &*m_session;
        m_check->whenDecided([this, session](const folder::AccessDecision &decided) {
            QMetaObject::invokeMethod(
                session, [this, decided] { settle(decided); }, Qt::QueuedConnection);
        });
    }
    if (const auto error = m_session->load(m_opening)) {
        showLibraryFailure(error->message);
        return false;
    }
    m_loaded = true;
    return true;
}

// The decision that came while the run used the library as read-only.
void StudyRun::settle(const folder::AccessDecision &decided)
{
    if (m_session->stopped())
        return;
    sayMode(decided);
    if (decided.mode != folder::AccessMode::InPlace)
        m_lock->share();
    m_session->settleAccess(decided.mode);
}

int StudyRun::study()
{
    m_shown = &*m_window;
    // The check goes on once the first word is painted, or after a while in
    // a window that is not painted.
    FirstPaint painted(*m_window, [this] { m_check->release(); });
    m_window->show();
    const int exitCode = QApplication::exec();
    m_shown = nullptr;
    m_check->cancel();
    // The window may be gone without a close event if the event loop was ended
    // from elsewhere; the files go back all the same.
    m_session->unload();
    // Every file is back: a copy started now may have the library, although
    // this one still takes down its sound (SDL waits for two of its buffers to
    // drain when a device closes).
    m_lock.reset();
    if (m_session->failed()) {
        printError(m_session->failureMessage());
        return 1;
    }
    return exitCode;
}

} // namespace lexivox::app
