// lexivox-bench-library [--media-for-every-word] FOLDER: writes the benchmarks' big word library into
// FOLDER (built beside it first, so an interrupted run leaves no half library).
#include "BigLibrary.h"
#include "tools/LibraryBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

// Checks the arguments, refuses a target that exists, has writeBigLibrary fill a sibling folder
// and renames that to the final name last. Exits with 2 on wrong usage and 1 on any later failure.
int main(int argc, char *argv[])
{
    // QImage's JPEG writer needs the image plugins; no window is opened.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The count includes the program name, so the option is accepted only before the folder; any
    // other pair of arguments gets the usage message.
    const bool everyWord = arguments.size() == 3 && arguments.at(1) == QStringLiteral("--media-for-every-word");
    if (arguments.size() != 2 && !everyWord) {
        std::fprintf(stderr, "usage: lexivox-bench-library [--media-for-every-word] FOLDER\n");
        return 2;
    }
    // Gives a path with no trailing slash, so "out/" leads to "out.partial" beside the target, not
    // ".partial" inside it.
    const QString folder = QDir(arguments.last()).absolutePath();
    if (QDir(folder).exists()) {
        std::fprintf(stderr, "lexivox-bench-library: %s exists already\n", qPrintable(folder));
        return 1;
    }
    const QString partial = folder + QStringLiteral(".partial");
    // Clears what an interrupted run left behind, so old files can't mix with the new library.
    QDir(partial).removeRecursively();

    QElapsedTimer timer;
    timer.start();
    // A returned value is the error message; an empty result means success.
    if (const auto error =
            lexivox::bench::writeBigLibrary(partial, lexivox::tools::kDefaultLibraryPassword, everyWord)) {
        std::fprintf(stderr, "lexivox-bench-library: %s\n", qPrintable(*error));
        QDir(partial).removeRecursively();
        return 1;
    }
    if (!QDir().rename(partial, folder)) {
        std::fprintf(stderr, "lexivox-bench-library: cannot move %s to %s\n", qPrintable(partial), qPrintable(folder));
        return 1;
    }
    std::printf("Wrote the big library (%d words) to %s in %.1f s\n",
                lexivox::bench::kBigUnits * lexivox::bench::kWordsPerUnit, qPrintable(folder),
                static_cast<double>(timer.elapsed()) / 1000.0);
    return 0;
}
