#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace lexivox {

// Writes all of `bytes` to `file`, opened with QIODevice::Unbuffered, and
// flushes it; empty on success, else why not. A short write (a full disk takes
// what fits and reports nothing) is carried on until the system refuses, so the
// reason is the system's own ("No space left on device"), never the "Unknown
// error" that a buffered QFile reports when its flush comes up short.
inline std::optional<QString> writeAllBytes(QFileDevice &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return file.errorString();
        done += n;
    }
    if (!file.flush())
        return file.errorString();
    return std::nullopt;
}

} // namespace lexivox
