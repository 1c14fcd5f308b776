#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#else
#include <QFileInfo>
#endif

namespace lexivox {

// What `path` names when it is there but is no regular file, in words for a
// message ("a folder", "a FIFO (named pipe)", "a device", "a socket"); empty
// for a regular file and for nothing at all. Asked without opening the path,
// so a FIFO or a device is never read.
inline QString whatIsNotAFile(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return QCoreApplication::translate("lexivox::core", "a folder");
    if (S_ISFIFO(st.st_mode))
        return QCoreApplication::translate("lexivox::core", "a FIFO (named pipe)");
    if (S_ISSOCK(st.st_mode))
        return QCoreApplication::translate("lexivox::core", "a socket");
    return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? QCoreApplication::translate("lexivox::core", "a device")
                                                      : QCoreApplication::translate("lexivox::core", "not a file");
#else
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return {};
    return info.isDir() ? QCoreApplication::translate("lexivox::core", "a folder")
                        : QCoreApplication::translate("lexivox::core", "a device");
#endif
}

} // namespace lexivox
