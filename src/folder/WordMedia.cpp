#include "folder/WordMedia.h"

#include "core/LibraryLayout.h"
#include "folder/FolderIndex.h"
#include "folder/LibraryFolder.h"

namespace lexivox::folder {

namespace {

// The name of the file `english` + `extension` in the library's media folder
// `folderName`, or empty.
QString mediaFile(const LibraryFolder &library, const QString &folderName, const QString &english,
                  const QString &extension)
{
    const QString mediaFolder = findEntry(library, {}, folderName, EntryKind::Folder, Spelling::ExactFirst);
    if (mediaFolder.isEmpty())
        return {};
    return findEntry(library, mediaFolder, english + extension, EntryKind::File, Spelling::FirstInCodePointOrder);
}

} // namespace

bool isSafeMediaName(const QString &english)
{
    if (english.isEmpty() || english == QLatin1String(".") || english == QLatin1String(".."))
        return false;
    for (QChar c : english) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

WordMedia WordMedia::find(const LibraryFolder *library, const QString &english)
{
    WordMedia media;
    media.m_english = english;
    media.m_named = isSafeMediaName(english);
    if (!media.m_named || !library)
        return media;
    media.m_picture = mediaFile(*library, layout::kPictureFolder, english, layout::kPictureExtension);
    media.m_recording = mediaFile(*library, layout::kVoiceFolder, english, layout::kVoiceExtension);
    return media;
}

QString WordMedia::recordingFileName() const
{
    if (!m_recording.isEmpty())
        return m_recording;
    return layout::kVoiceFolder + u'/' + m_english + layout::kVoiceExtension.toUpper();
}

WordMedia WordMedia::without(const QString &name) const
{
    WordMedia media = *this;
    if (!name.isEmpty() && media.m_picture == name)
        media.m_picture.clear();
    if (!name.isEmpty() && media.m_recording == name)
        media.m_recording.clear();
    return media;
}

} // namespace lexivox::folder
