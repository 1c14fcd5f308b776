// libFuzzer target: one input is one database file, read whole by the reader.
#include "ReadEverything.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// The reader opens files by name: each input goes to one file of this process,
// on a memory file system where there is one. Several fuzzing processes run at
// once, so the name carries the process id.
QString inputPath()
{
    static const QString path = [] {
        QString folder = qEnvironmentVariable("LEXIVOX_FUZZ_DIR");
        if (folder.isEmpty())
            folder = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        return QDir(folder).filePath(QStringLiteral("lexivox-fuzz-%1.mdb").arg(::getpid()));
    }();
    return path;
}

// Most mutations that add or remove bytes leave a file that is not a whole
// number of pages, which the reader refuses at once. Inputs of at least three
// pages are cut to whole pages (Jet 3: 2 KB, Jet 4 and later: 4 KB, by the
// version byte), so that the fuzzer's time goes into the pages; shorter ones go
// in as they are.
size_t wholePages(const uint8_t *data, size_t size)
{
    constexpr size_t kVersionOffset = 0x14;
    if (size <= kVersionOffset)
        return size;
    const size_t page = data[kVersionOffset] == 0 ? 2048 : 4096;
    return size >= 3 * page ? size - size % page : size;
}

void removeInput()
{
    QFile::remove(inputPath());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    inputPath(); // made before the exit handler is registered, so it outlives it
    std::atexit(removeInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile file(inputPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort(); // no input could reach the reader: stop rather than report nothing
    const auto bytes = static_cast<qint64>(wholePages(data, size));
    if (file.write(reinterpret_cast<const char *>(data), bytes) != bytes)
        std::abort();
    file.close();
    // A refused file is as good an outcome as a read one; only a crash, a hang
    // or a sanitizer's report is a finding.
    lexivox::ignoreError(lexivox::fuzz::readEverything(inputPath()), "any error is a valid answer to a fuzzed file");
    return 0;
}
