#include "app/Program.h"
#include "core/LibraryLayout.h"

#include "scrambler/InstanceLock.h"
#include "app/LibrarySettings.h"
#include "app/MediaRecovery.h"
#include "app/StudySession.h"
#include "app/TerminationSignals.h"
#include "audio/WaveAudioDevice.h"
#include "library/WordLibrary.h"
#include "scrambler/LibraryAccess.h"
#include "scrambler/LibraryFiles.h"
#include "scrambler/LibraryFolder.h"
#include "study_window/FormMain.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include <cstdio>
#include <optional>

namespace lexivox::app {

namespace {

void printError(const QString &message)
{
    std::fprintf(stderr, "lexivox: %s\n", message.toLocal8Bit().constData());
}

void printNote(const QString &message)
{
    std::fprintf(stderr, "lexivox: %s\n", message.toLocal8Bit().constData());
}

void showAlreadyRunning(const QString &libraryFolder)
{
    const QString message = QStringLiteral("Lexivox is already running on the word library in %1.")
                                .arg(QDir::toNativeSeparators(libraryFolder));
    printError(message);
    QMessageBox box(QMessageBox::Information, kProgramName, message, QMessageBox::Ok);
    box.exec();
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

} // namespace

int runProgram(QApplication &application)
{
    const QString programFolder = QApplication::applicationDirPath();
    QStringList arguments = application.arguments();
    const bool verbose = arguments.removeAll(QStringLiteral("--verbose")) > 0;
    if (arguments.size() > 2) {
        printError(QStringLiteral("usage: lexivox [--verbose] [library-folder]"));
        return 2;
    }
    const QString libraryFolder = arguments.size() == 2 ? QDir(arguments.at(1)).absolutePath() : programFolder;
    return runStudy(libraryFolder, programFolder, verbose);
}

int runStudy(const QString &libraryFolder, const QString &programFolder, bool verbose)
{
    TerminationSignals termination;
    QWidget *window = nullptr;
    bool terminationRequested = false;
    QObject::connect(&termination, &TerminationSignals::requested, &termination, [&] {
        terminationRequested = true;
        closeEverything(window);
    });

    // The folder is held open from here on, and every file reached through it.
    auto opened = scrambler::LibraryFolder::open(libraryFolder);
    if (!opened) {
        StudySession::showLibraryFailure(nullptr, opened.error().message);
        return 1;
    }
    const std::shared_ptr<const scrambler::LibraryFolder> folder = std::move(opened).value();
    const scrambler::AccessDecision access = scrambler::decideAccess(*folder);
    const bool inPlace = access.mode == scrambler::AccessMode::InPlace;
    if (verbose)
        printNote(inPlace
                      ? QStringLiteral("using the library in %1 in place").arg(QDir::toNativeSeparators(libraryFolder))
                      : QStringLiteral("using the library in %1 read-only: %2")
                            .arg(QDir::toNativeSeparators(libraryFolder), access.reason));

    // A library used read-only is never written: nothing to protect, so no
    // lock and no recovery; any number of copies may read it.
    std::optional<InstanceLock> lock;
    if (inPlace) {
        lock.emplace(*folder);
        const InstanceLock::Result locked = lock->acquire();
        if (locked == InstanceLock::Result::HeldElsewhere) {
            showAlreadyRunning(libraryFolder);
            return 1;
        }
        if (locked == InstanceLock::Result::Failed) {
            const QString message = QStringLiteral("Lexivox cannot write its lock file %1.")
                                        .arg(QDir::toNativeSeparators(lock->lockFilePath()));
            printError(message);
            QMessageBox box(QMessageBox::Critical, kProgramName, message, QMessageBox::Ok);
            box.exec();
            return 1;
        }

        // A run that died left its current word's media clear (and maybe the
        // database, which the library's own flip copes with): put them back first.
        const scrambler::LibraryFiles files(folder);
        if (locked == InstanceLock::Result::AcquiredAfterCrash ||
            files.detectFileForm(layout::kDatabaseFileName) == scrambler::DetectedForm::Clear) {
            const MediaRecovery recovery = scrambleClearMedia(files);
            for (const QString &failure : recovery.failures)
                printError(failure);
        }
    }

    study_window::FormMain::installFontSubstitutions();
    library::WordLibrary wordLibrary(folder, access.mode, readLibraryPassword(libraryFolder, programFolder));
    const auto device =
        audio::createSdlAudioDevice([&wordLibrary](const QString &path) { return wordLibrary.mediaBytes(path); });
    study_window::FormMain formMain(wordLibrary, *device);
    StudySession session(formMain);

    if (const auto error = session.load()) {
        StudySession::showLibraryFailure(nullptr, error->message);
        return 1;
    }
    if (terminationRequested) {
        session.unload();
        return session.failed() ? 1 : 0;
    }
    window = &formMain;
    formMain.show();
    const int exitCode = QApplication::exec();
    window = nullptr;
    // The window may be gone without a close event if the event loop was ended
    // from elsewhere; the files go back all the same.
    session.unload();
    if (session.failed()) {
        printError(session.failureMessage());
        return 1;
    }
    return exitCode;
}

} // namespace lexivox::app
