#include "app/Program.h"
#include "core/LibraryLayout.h"
#include "core/Replacement.h"

#include "app/LibraryCatalog.h"
#include "app/LibraryLocation.h"
#include "app/LibraryPicker.h"
#include "app/MediaRecovery.h"
#include "app/StudySession.h"
#include "app/TerminationSignals.h"
#include "audio/WaveAudioDevice.h"
#include "folder/InstanceLock.h"
#include "folder/LibraryAccess.h"
#include "folder/LibraryFolder.h"
#include "folder/SettingsFile.h"
#include "i18n/Translations.h"
#include "library/WordLibrary.h"
#include "scrambler/LibraryFiles.h"
#include "study_window/FormMain.h"
#include "study_window/WindowResources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace lexivox::app {

using folder::InstanceLock;
using folder::LockMode;

// The program's own messages are translated in the context "lexivox".
namespace {

void printError(const QString &message)
{
    std::fprintf(stderr, "lexivox: %s\n", message.toLocal8Bit().constData());
}

// Every failure is said twice: in a box for the learner, on stderr for a run
// without a visible screen (`onStderr`, when it says more than the box).
void showFailure(QMessageBox::Icon icon, const QString &message, const QString &onStderr = {})
{
    printError(onStderr.isEmpty() ? message : onStderr);
    QMessageBox box(icon, kProgramName, message, QMessageBox::Ok);
    // A command or a folder in the message can be copied from the box.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

// `holder`: who holds the library's lock, as the system names it ("lexivox,
// process 4242"), or empty.
void showAlreadyRunning(const QString &libraryFolder, const QString &holder)
{
    const QString folder = QDir::toNativeSeparators(libraryFolder);
    QString message;
    if (holder.isEmpty())
        message = QCoreApplication::translate("lexivox", "Lexivox is already running on the word library in %1.")
                      .arg(folder);
    else if (holder.startsWith(QLatin1String("lexivox,")))
        message = QCoreApplication::translate("lexivox", "Lexivox is already running on the word library in %1 (%2).")
                      .arg(folder, holder);
    else
        message = QCoreApplication::translate("lexivox", "The word library in %1 is in use by another program (%2); "
                                                         "Lexivox can use it once that one ends.")
                      .arg(folder, holder);
    showFailure(QMessageBox::Information, message);
}

void showLibraryFailure(const QString &message)
{
    printError(message);
    StudySession::showLibraryFailure(nullptr, message);
}

// Ends whatever is open the way the learner would: message boxes first, so
// their handlers return, then the study window through its close box.
void closeEverything(QWidget *window)
{
    while (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    if (window)
        window->close();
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

std::optional<QString> chooseLibraryFolder(const QString &demoFolder)
{
    QString start = demoFolder.isEmpty() ? QDir::homePath() : demoFolder;
    for (;;) {
        // Qt's own dialog, so that the demo library is offered on every desktop.
        QFileDialog dialog(nullptr, QCoreApplication::translate("lexivox", "Choose a word library folder"), start);
        dialog.setObjectName(QStringLiteral("libraryChooser"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QList<QUrl> places{QUrl::fromLocalFile(QDir::homePath())};
        if (!demoFolder.isEmpty())
            places.prepend(QUrl::fromLocalFile(demoFolder));
        dialog.setSidebarUrls(places);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const LibraryLocation chosen = locateLibrary(dialog.selectedFiles().constFirst(), {});
        if (chosen.kind == LibraryLocation::Kind::Found)
            return chosen.folder;
        showFailure(QMessageBox::Warning, notALibraryMessage(chosen, true, true));
        start = chosen.folder;
    }
}

void prepareApplication(QCoreApplication &application)
{
    QCoreApplication::setApplicationName(QStringLiteral("lexivox"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LEXIVOX_VERSION));
    // Matches the window to its menu entry. No display name: Qt would append
    // it to the window's title, which the study session sets in full.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.lexivox.Lexivox"));
    i18n::installTranslations(application);
}

CommandLine readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("lexivox", "Drills English words: books, units, words with their Chinese "
                                               "meaning, picture and recording."));
    // Our own help option: Qt's adds --help-all with Qt's own options, which
    // this program refuses.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("lexivox", "Show this help."));
    parser.addOption(help);
    // Our own version option too, so that it reads like the others.
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QCoreApplication::translate("lexivox", "Show the version."));
    parser.addOption(version);
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QCoreApplication::translate("lexivox", "Say on stderr whether the library is used in place or read-only."));
    parser.addOption(verbose);
    parser.addPositionalArgument(
        QStringLiteral("library"),
        QCoreApplication::translate("lexivox", "A word library folder, or its %1.").arg(layout::kDatabaseFileName),
        QStringLiteral("[library]"));

    const QString usage = parser.helpText().section(QLatin1Char('\n'), 0, 0);
    const auto refuse = [&usage](const QString &why) {
        printError(why);
        std::fprintf(stderr, "%s\n", usage.toLocal8Bit().constData());
        return CommandLine{false, 2, std::nullopt, false};
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return {false, 0, std::nullopt, false};
    }
    if (parser.isSet(version)) {
        std::printf("lexivox %s\n%s\n", LEXIVOX_VERSION,
                    QCoreApplication::translate("lexivox", "Licence: GPL-3.0-or-later (the GNU General Public "
                                                           "License, version 3 or later); there is no warranty.")
                        .toLocal8Bit()
                        .constData());
        return {false, 0, std::nullopt, false};
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return refuse(QCoreApplication::translate("lexivox", "Only one library folder can be given."));
    CommandLine line;
    if (!positional.isEmpty())
        line.library = positional.constFirst();
    line.verbose = parser.isSet(verbose);
    return line;
}

int runProgram(QApplication &application)
{
    prepareApplication(application);
    const CommandLine line = readCommandLine(QCoreApplication::arguments());
    if (!line.run)
        return line.exitCode;

    const QString programFolder = QApplication::applicationDirPath();
    const LibraryLocation location = locateLibrary(line.library, {programFolder});
    QString libraryFolder = location.folder;
    if (location.kind != LibraryLocation::Kind::Found) {
        // Nothing is open yet; a request to end closes the box or the picker.
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::requested, &termination, [] { closeEverything(nullptr); });
        if (location.kind != LibraryLocation::Kind::Choose) {
            showFailure(QMessageBox::Critical, notALibraryMessage(location, false, true),
                        notALibraryMessage(location, false, false));
            return 1;
        }
        const CatalogPlaces places = catalogPlaces(programFolder);
        LibraryCatalog catalog(places);
        catalog.start();
        // The learner's own library opens without asking when it is the only
        // one besides the demo; that is known once the media have answered.
        if (!places.userLibrary.isEmpty() && holdsLibrary(places.userLibrary)) {
            catalog.waitUntilFinished();
            if (catalog.onlyUserLibrary())
                libraryFolder = QDir::cleanPath(places.userLibrary);
        }
        if (libraryFolder.isEmpty()) {
            const std::optional<QString> chosen = pickLibrary(catalog, places.demo);
            if (!chosen) {
                printError(QCoreApplication::translate("lexivox", "No word library was chosen."));
                return 1;
            }
            libraryFolder = *chosen;
        }
    }
    return runStudy(libraryFolder, programDataFolder(programFolder), line.verbose);
}

int runStudy(const QString &libraryFolder, const QString &settingsFolder, bool verbose,
             const folder::AccessOptions &accessOptions)
{
    // The library opens on a thread of its own while the window is built; the
    // fonts, the picture decoder and the icon load on another, from now on.
    LibraryOpening opening;
    const std::jthread windowResources(&study_window::loadWindowResources);
    TerminationSignals termination;
    QWidget *window = nullptr;
    bool terminationRequested = false;
    QObject::connect(&termination, &TerminationSignals::requested, &termination, [&] {
        terminationRequested = true;
        closeEverything(window);
    });

    // The folder is held open from here on, and every file reached through it.
    auto opened = folder::LibraryFolder::open(libraryFolder);
    if (!opened) {
        showLibraryFailure(opened.error().message);
        return 1;
    }
    const std::shared_ptr<const folder::LibraryFolder> folder = std::move(opened).value();
    // A library that the tool was replacing when it stopped is half old and
    // half new: not a file of it is touched, not even read, until the tool
    // has finished the replacement.
    const auto beingReplaced = [&folder] {
        return folder->look(layout::kReplacementRecord).type != folder::EntryType::None;
    };
    const QString replacingMessage =
        QCoreApplication::translate("lexivox", "this library is being replaced; run lexivox-library repair");
    if (beingReplaced()) {
        showLibraryFailure(replacingMessage);
        return 1;
    }
    bool replacing = false;
    // lexivox.ini, read once for the run: the library's own, then the installed one.
    const folder::LibrarySettings settings = folder::readLibrarySettings(*folder, settingsFolder);
    // What costs little is decided here; the files of media folders of many
    // thousands are looked at once the window has come up.
    folder::AccessOptions heldOptions = accessOptions;
    heldOptions.heldUntilReleased = true;
    heldOptions.settings = settings;
    auto check = std::make_unique<folder::AccessCheck>(*folder, heldOptions);
    std::optional<folder::AccessDecision> access = check->decision();
    const bool decidedAtOnce = access.has_value();
    const auto sayMode = [&](const folder::AccessDecision &decided) {
        if (!verbose)
            return;
        printError(decided.mode == folder::AccessMode::InPlace
                       ? QCoreApplication::translate("lexivox", "using the library in %1 in place")
                             .arg(QDir::toNativeSeparators(libraryFolder))
                       : QCoreApplication::translate("lexivox", "using the library in %1 read-only: %2")
                             .arg(QDir::toNativeSeparators(libraryFolder), decided.reason));
    };

    // In place the library's lock is exclusive. A library used read-only is
    // never written: no recovery, and a shared lock, so that any number of
    // copies read it while no command of the tool replaces its files.
    std::optional<InstanceLock> lock;
    std::optional<InstanceLock::Result> locked;
    const scrambler::LibraryFiles files(folder);
    // A run that ended without its unload is known by the files' forms, as
    // repair knows it, never by a trace of a lock: a clear database, or
    // clear media at rest (a database put in place since, by an import, is
    // scrambled). The media are looked at on every start in place.
    const auto needsRecovery = [&] {
        return files.detectFileForm(layout::kDatabaseFileName) == scrambler::DetectedForm::Clear;
    };
    // Where the folder itself cannot be locked, stderr says what stands in.
    const auto sayLockKind = [&] {
        if (lock->fallbackReason().isEmpty())
            return;
        const QString folderName = QDir::toNativeSeparators(libraryFolder);
        switch (lock->kind()) {
        case InstanceLock::Kind::LockFile:
            printError(QCoreApplication::translate("lexivox",
                                                   "the library folder %1 cannot be locked (%2): the lock is "
                                                   "taken on its file %3 instead")
                           .arg(folderName, lock->fallbackReason(), folder::kFolderLockFileName));
            break;
        case InstanceLock::Kind::RuntimeFile:
            printError(QCoreApplication::translate("lexivox", "the library folder %1 cannot be locked (%2): the lock "
                                                              "file %3 holds only for this user on this machine")
                           .arg(folderName, lock->fallbackReason(), QDir::toNativeSeparators(lock->lockFilePath())));
            break;
        case InstanceLock::Kind::Folder:
        case InstanceLock::Kind::None:
            printError(QCoreApplication::translate("lexivox", "the library folder %1 cannot be locked (%2): this "
                                                              "read-only run takes no lock")
                           .arg(folderName, lock->fallbackReason()));
            break;
        }
    };
    if (!access) {
        // In place as far as is known yet: the lock is taken now, and given
        // back if the library turns out read-only. A run that meets another
        // copy or the traces of a crash waits for the decision instead, and
        // goes on as a run that knew it from the start.
        lock.emplace(*folder, LockMode::Exclusive);
        if (!needsRecovery())
            locked = lock->acquire();
        if (locked != InstanceLock::Result::Acquired)
            access = check->wait();
    }
    // In place: the lock, then the traces of a run that died put away. Runs
    // on either thread; false when the lock is refused.
    const auto takeLock = [&] {
        if (!locked)
            locked = lock->acquire();
        if (locked == InstanceLock::Result::HeldElsewhere || locked == InstanceLock::Result::Failed)
            return false;
        sayLockKind();
        // A build stopped since the look above.
        if (beingReplaced()) {
            replacing = true;
            return false;
        }
        // A run that died left its current word's media clear (and maybe
        // the database, which the library's own flip copes with): put them
        // back first.
        const MediaRecovery recovery = scrambleClearMedia(files);
        for (const QString &failure : recovery.failures)
            printError(failure);
        return true;
    };
    // Says why a refused lock ends the run.
    const auto showRefusedLock = [&] {
        if (replacing)
            showLibraryFailure(replacingMessage);
        else if (locked == InstanceLock::Result::HeldElsewhere)
            showAlreadyRunning(libraryFolder, lock->holder());
        else
            showFailure(QMessageBox::Critical,
                        QCoreApplication::translate("lexivox", "Lexivox cannot write its lock file %1.")
                            .arg(QDir::toNativeSeparators(lock->lockFilePath())));
    };
    // Known at once to be in place: the lock is taken on the library's own
    // thread, just before it opens the library, while the window is built.
    bool lockOnOpening = false;
    if (access) {
        sayMode(*access);
        if (access->mode == folder::AccessMode::InPlace) {
            if (!lock)
                lock.emplace(*folder, LockMode::Exclusive);
            if (decidedAtOnce) {
                lockOnOpening = true;
            } else if (!takeLock()) {
                showRefusedLock();
                return 1;
            }
        } else if (locked == InstanceLock::Result::Acquired) {
            lock->share();
        } else {
            lock.emplace(*folder, LockMode::Shared);
            locked = lock->acquire();
            if (locked != InstanceLock::Result::Acquired) {
                showRefusedLock();
                return 1;
            }
            sayLockKind();
        }
    }
    const folder::AccessMode mode = access ? access->mode : folder::AccessMode::Pending;

    study_window::FormMain::installFontSubstitutions();
    library::WordLibrary wordLibrary(folder, mode, settings.password.value_or(QString()));
    wordLibrary.setJet3CodePage(settings.jet3CodePage);
    // Nothing else reaches the library until the session's load has taken
    // the result, and it is not destroyed before.
    opening.open(wordLibrary, lockOnOpening ? std::function<bool()>(takeLock) : nullptr);
    const auto openingOver = qScopeGuard([&opening] { opening.wait(); });
    // The device is given a word's media as its file name, and asks the
    // library for the recording's bytes at its "Open".
    const auto device = audio::createSdlAudioDevice([&wordLibrary](const QVariant &fileName) {
        return wordLibrary.recordingBytes(fileName.value<folder::WordMedia>());
    });
    study_window::FormMain formMain(wordLibrary, *device);
    StudySession session(formMain);
    // No decision reaches the session once it is gone.
    const auto stopCheck = qScopeGuard([&check] { check.reset(); });
    if (mode == folder::AccessMode::Pending) {
        // Taken in between two events, like a learner's click.
        check->whenDecided([&](const folder::AccessDecision &decided) {
            QMetaObject::invokeMethod(
                &session,
                [&, decided] {
                    if (session.stopped())
                        return;
                    sayMode(decided);
                    if (decided.mode != folder::AccessMode::InPlace)
                        lock->share();
                    session.settleAccess(decided.mode);
                },
                Qt::QueuedConnection);
        });
    }

    // A lock refused ends the run before the library is opened, as it would
    // have before the window was built.
    opening.wait();
    if (lockOnOpening &&
        (replacing || locked == InstanceLock::Result::HeldElsewhere || locked == InstanceLock::Result::Failed)) {
        showRefusedLock();
        return 1;
    }
    if (const auto error = session.load(opening)) {
        showLibraryFailure(error->message);
        return 1;
    }
    if (terminationRequested) {
        session.unload();
        return session.failed() ? 1 : 0;
    }
    window = &formMain;
    // The check goes on once the first word is painted, or after a while in
    // a window that is not painted.
    FirstPaint painted(formMain, [&check] {
        if (check)
            check->release();
    });
    formMain.show();
    const int exitCode = QApplication::exec();
    window = nullptr;
    check.reset();
    // The window may be gone without a close event if the event loop was ended
    // from elsewhere; the files go back all the same.
    session.unload();
    // Every file is back: a copy started now may have the library, although
    // this one still takes down its sound (SDL waits for two of its buffers to
    // drain when a device closes).
    lock.reset();
    if (session.failed()) {
        printError(session.failureMessage());
        return 1;
    }
    return exitCode;
}

} // namespace lexivox::app
