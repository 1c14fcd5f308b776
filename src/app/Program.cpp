#include "app/Program.h"
#include "app/Translate.h"
#include "core/LibraryLayout.h"

#include "app/LibraryCatalog.h"
#include "app/LibraryLocation.h"
#include "app/LibraryPicker.h"
#include "app/StudyRun.h"
#include "app/StudySession.h"
#include "app/TerminationSignals.h"
#include "i18n/Translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <optional>

namespace lexivox::app {

// The program's own messages are translated in the context "lexivox".
void printError(const QString &message)
{
    std::fprintf(stderr, "lexivox: %s\n", message.toLocal8Bit().constData());
}

void showFailure(QMessageBox::Icon icon, const QString &message, const QString &onStderr)
{
    printError(onStderr.isEmpty() ? message : onStderr);
    QMessageBox box(icon, kProgramName, message, QMessageBox::Ok);
    // A command or a folder in the message can be copied from the box.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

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

std::optional<QString> chooseLibraryFolder(const QString &demoFolder)
{
    QString start = demoFolder.isEmpty() ? QDir::homePath() : demoFolder;
    for (;;) {
        // Qt's own dialog, so that the demo library is offered on every desktop.
        QFileDialog dialog(nullptr, lexivox::tr("Choose a word library folder"), start);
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
    parser.setApplicationDescription(lexivox::tr("Drills English words: books, units, words with their Chinese "
                                                 "meaning, picture and recording."));
    // Our own help option: Qt's adds --help-all with Qt's own options, which
    // this program refuses.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, lexivox::tr("Show this help."));
    parser.addOption(help);
    // Our own version option too, so that it reads like the others.
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     lexivox::tr("Show the version."));
    parser.addOption(version);
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     lexivox::tr("Say on stderr whether the library is used in place or read-only."));
    parser.addOption(verbose);
    parser.addPositionalArgument(QStringLiteral("library"),
                                 lexivox::tr("A word library folder, or its %1.").arg(layout::kDatabaseFileName),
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
                    lexivox::tr("Licence: GPL-3.0-or-later (the GNU General Public "
                                "License, version 3 or later); there is no warranty.")
                        .toLocal8Bit()
                        .constData());
        return {false, 0, std::nullopt, false};
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return refuse(lexivox::tr("Only one library folder can be given."));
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
    // Kept to the end of the program: its destructor waits for a medium that
    // has not answered yet, which the study must not wait for.
    std::optional<LibraryCatalog> catalog;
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
        catalog.emplace(places);
        catalog->start();
        // The learner's own library opens without asking when it is the only
        // one besides the demo; that is known once the media have answered.
        if (!places.userLibrary.isEmpty() && holdsLibrary(places.userLibrary)) {
            catalog->waitUntilFinished();
            if (catalog->onlyUserLibrary())
                libraryFolder = QDir::cleanPath(places.userLibrary);
        }
        if (libraryFolder.isEmpty()) {
            const std::optional<QString> chosen = pickLibrary(*catalog, places.demo);
            if (!chosen) {
                printError(lexivox::tr("No word library was chosen."));
                return 1;
            }
            libraryFolder = *chosen;
        }
    }
    StudyRun run(libraryFolder, programDataFolder(programFolder), line.verbose);
    return run.exec();
}

} // namespace lexivox::app
