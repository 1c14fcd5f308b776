#include "folder/HardLinks.h"

#include "core/LibraryLayout.h"
#include "folder/Translate.h"

namespace lexivox::folder {

namespace {

bool sameFile(const EntryInfo &a, const EntryInfo &b)
{
    return a.type == EntryType::File && a.device == b.device && a.inode == b.inode;
}

} // namespace

quint64 namesInLibrary(const LibraryFolder &folder, const EntryInfo &file)
{
    quint64 names = 0;
    const QString pictures = layout::kPictureFolder.toCaseFolded();
    const QString voices = layout::kVoiceFolder.toCaseFolded();
    for (const QString &entry : folder.entries({}).value_or(QStringList())) {
        const EntryInfo info = folder.look(entry);
        if (sameFile(info, file)) {
            ++names;
            continue;
        }
        const QString folded = entry.toCaseFolded();
        if (info.type != EntryType::Folder || (folded != pictures && folded != voices))
            continue;
        for (const QString &name : folder.entries(entry).value_or(QStringList())) {
            if (sameFile(folder.look(entry + u'/' + name), file))
                ++names;
        }
    }
    return names;
}

bool linkedOutside(const LibraryFolder &folder, const EntryInfo &file)
{
    return file.type == EntryType::File && file.links > 1 && file.links > namesInLibrary(folder, file);
}

QString linkedOutsideText(const LibraryFolder &folder, const EntryInfo &file)
{
    return folder::tr("it has %1 names (hard links) but only %2 in the library, so changing it would change a "
                      "file outside the library")
        .arg(file.links)
        .arg(namesInLibrary(folder, file));
}

} // namespace lexivox::folder
