#include "scrambler/FolderIndex.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <algorithm>

namespace lexivox::scrambler {

namespace {

// A folder changed less than this long before its index was built may change
// again within the same timestamp (coarse clocks, FAT's two seconds): such an
// index is rebuilt at the next lookup instead of being trusted.
constexpr qint64 kRacyMilliseconds = 3000;

struct Index
{
    qint64 stamp = 0;
    bool racy = true;
    QHash<QString, QStringList> namesByFolded;
};

QMutex g_mutex;
QHash<QString, Index> g_indexes;

bool isEntry(const QString &path, EntryKind kind)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    return kind == EntryKind::File ? info.isFile() : info.isDir();
}

QString join(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The names of `folder` that fold to `folded`, from an index that is current.
QStringList spellingsOf(const QString &folder, const QString &folded)
{
    const QDateTime modified = QFileInfo(folder).lastModified();
    QMutexLocker lock(&g_mutex);
    if (!modified.isValid()) {
        g_indexes.remove(folder);
        return {};
    }
    const qint64 stamp = modified.toMSecsSinceEpoch();
    Index &index = g_indexes[folder];
    if (index.racy || index.stamp != stamp) {
        index.namesByFolded.clear();
        const QStringList names = QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString &name : names)
            index.namesByFolded[name.toCaseFolded()].append(name);
        index.stamp = stamp;
        index.racy = QDateTime::currentMSecsSinceEpoch() - stamp < kRacyMilliseconds;
    }
    return index.namesByFolded.value(folded);
}

} // namespace

QString findEntry(const QString &folder, const QString &name, EntryKind kind)
{
    if (folder.isEmpty() || name.isEmpty())
        return {};
    const QString exact = join(folder, name);
    if (isEntry(exact, kind))
        return exact;

    QStringList spellings = spellingsOf(folder, name.toCaseFolded());
    std::sort(spellings.begin(), spellings.end());
    for (const QString &spelling : spellings) {
        if (spelling == name)
            continue;
        const QString path = join(folder, spelling);
        if (isEntry(path, kind))
            return path;
    }
    return {};
}

} // namespace lexivox::scrambler
