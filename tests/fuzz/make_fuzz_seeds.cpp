// Writes the fuzzer's seed corpus into the folder given.
#include "SeedCorpus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <exception>

// The exit status tells a calling script what went wrong: 2 for a wrong argument count, 1 for a
// folder or file that cannot be written or a seed that cannot be built, 0 when the corpus is
// complete.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    try {
        for (const auto &seed : lexivox::fuzz::seedCorpus()) {
            QFile file(folder.filePath(seed.name));
            // WriteOnly empties an existing file of that name, and a short write counts as a
            // failure too.
            if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) {
                std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
