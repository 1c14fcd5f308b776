#include "i18n/Translations.h"
#include "tools/LibraryTool.h"

#include <QGuiApplication>
#include <QTextStream>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

QtMessageHandler defaultHandler = nullptr;

// Without XDG_RUNTIME_DIR (a cron job, a container) Qt's platform start-up
// warns that it picked a runtime folder of its own; the tool writes nothing
// there, so the warning would only be noise in a teacher's terminal.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    defaultHandler(type, context, message);
}

// tables and dump read a database file and nothing else: they run as
// lexivox-dump beside this program (the same arguments and results), which
// loads none of the libraries this one needs for fonts, pictures and sound.
// Returns only when there is no such program to run; the commands then run
// here, with the same results.
void runTableCommandsApart(int argc, char *argv[])
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    self[length] = '\0';
    char *slash = std::strrchr(self, '/');
    constexpr char kHelper[] = "lexivox-dump";
    if (!slash || std::size_t(slash + 1 - self) + sizeof kHelper > sizeof self)
        return;
    std::memcpy(slash + 1, kHelper, sizeof kHelper);
    if (access(self, X_OK) != 0)
        return;
    std::vector<char *> arguments(argv, argv + argc + 1); // argv[argc] is the null that ends them
    arguments[0] = self;
    execv(self, arguments.data());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && (std::strcmp(argv[1], "dump") == 0 || std::strcmp(argv[1], "tables") == 0))
        runTableCommandsApart(argc, argv);
    // The check measures library texts with the study window's fonts, which
    // takes a GUI application; the tool never shows a window, so it needs no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultHandler = qInstallMessageHandler(quietHandler);
    // Reading a database's tables measures nothing: those commands start no
    // platform (its fonts and plugins are most of a bare run's memory).
    const bool readsOnly = argc > 1 && (qstrcmp(argv[1], "dump") == 0 || qstrcmp(argv[1], "tables") == 0);
    std::unique_ptr<QCoreApplication> application =
        readsOnly ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QGuiApplication>(argc, argv);
    QCoreApplication &app = *application;
    // Messages in Chinese for a zh locale, as the program's own.
    lexivox::i18n::installTranslations(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int status = lexivox::tools::runLibraryTool(arguments, out, err);
    out.flush();
    err.flush();
    return status;
}
