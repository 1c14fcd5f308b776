#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// The program's and the tool's shared files, found from the executable's
// folder: LEXIVOX_DATA_FROM_BIN (../share/lexivox) of an installed or unpacked
// program, else the executable's own folder, as in a build tree. The default
// lexivox.ini lives there.
namespace lexivox::layout {

inline QString programDataFolder(const QString &programFolder)
{
    const QString installed = QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(LEXIVOX_DATA_FROM_BIN)));
    return QFileInfo(installed).isDir() ? installed : QDir::cleanPath(programFolder);
}

} // namespace lexivox::layout
