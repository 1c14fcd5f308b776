#include "scrambler/FolderIndex.h"

#include "scrambler/LibraryFolder.h"

#include <QDateTime>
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
    QHash<QString, QStringList> namesByFolded; // each list in code-point order
};

// Indexes are kept per folder, known by its device and inode rather than its
// path, which may change while the program runs.
using FolderKey = QPair<quint64, quint64>;

QMutex g_mutex;
QHash<FolderKey, Index> g_indexes;

QString join(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + u'/' + name;
}

bool isEntry(const LibraryFolder &library, const QString &name, EntryKind kind)
{
    const EntryType type = library.look(name).type;
    return kind == EntryKind::File ? type == EntryType::File : type == EntryType::Folder;
}

// The names of `folder` that fold to `folded`, from an index that is current.
QStringList spellingsOf(const LibraryFolder &library, const QString &folder, const QString &folded)
{
    const EntryInfo info = library.look(folder);
    if (info.type != EntryType::Folder)
        return {};
    const FolderKey key{info.device, info.inode};
    QMutexLocker lock(&g_mutex);
    Index &index = g_indexes[key];
    if (index.racy || index.stamp != info.modifiedMs) {
        index.namesByFolded.clear();
        const QStringList names = library.entries(folder).value_or(QStringList());
        for (const QString &name : names)
            index.namesByFolded[name.toCaseFolded()].append(name);
        for (QStringList &spellings : index.namesByFolded)
            std::sort(spellings.begin(), spellings.end(), codePointLess);
        index.stamp = info.modifiedMs;
        index.racy = QDateTime::currentMSecsSinceEpoch() - info.modifiedMs < kRacyMilliseconds;
    }
    return index.namesByFolded.value(folded);
}

} // namespace

bool codePointLess(const QString &a, const QString &b)
{
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

QString findEntry(const LibraryFolder &library, const QString &folder, const QString &name, EntryKind kind,
                  Spelling spelling)
{
    if (name.isEmpty())
        return {};
    if (spelling == Spelling::ExactFirst && isEntry(library, join(folder, name), kind))
        return join(folder, name);

    const QStringList spellings = spellingsOf(library, folder, name.toCaseFolded());
    for (const QString &candidate : spellings) {
        if (spelling == Spelling::ExactFirst && candidate == name)
            continue;
        if (isEntry(library, join(folder, candidate), kind))
            return join(folder, candidate);
    }
    return {};
}

} // namespace lexivox::scrambler
