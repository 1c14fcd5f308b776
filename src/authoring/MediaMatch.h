#pragma once

#include "authoring/CheckMedia.h"
#include "authoring/FileNames.h"
#include "authoring/LibraryContent.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The first half of the media check: which file of a media folder each word
// takes, found from the folder's listing alone (no file opened). The findings
// on those files, and on the files no word takes, are CheckMedia.cpp's.
namespace lexivox::authoring::media {

// One kind of media: where it lives and how it is named.
struct MediaType
{
    bool picture = true;
    QString sourceFolder;      // in a source folder
    QString libraryFolder;     // in a library folder
    QString extension;         // the one the program and the build look for
    QStringList otherSuffixes; // formats a teacher may have instead, without the dot
};

MediaType pictureType();
MediaType recordingType();

// The first place an English text appears, keyed by its case-folded form.
struct TextPlace
{
    QString english;
    QString chinese; // of the word where the text first stands
    const LibraryContent *content = nullptr;
    std::uint32_t book = 0; // the word, 0-based
    std::uint32_t unit = 0;
    std::uint32_t word = 0;

    // The word's place for messages, made when asked for.
    QString where() const { return content->placeOf(book, unit, word); }
    // The place the word keeps itself (a source's line), or an empty text.
    const QString &keptWhere() const { return content->books[book].units[unit].words[word].where; }
};

// Every word with a text that can name media, by case-folded text, first place first.
struct Texts
{
    std::vector<std::pair<QString, TextPlace>> ordered;
    QHash<QString, std::size_t> places; // case-folded text -> its index in `ordered`

    // The first place of the text folding to `folded`, or null.
    const TextPlace *find(const QString &folded) const
    {
        const auto found = places.constFind(folded);
        return found == places.constEnd() ? nullptr : &ordered[*found].second;
    }
};

Texts collectTexts(const LibraryContent &content);

// The regular files of a media folder (links left out), by name.
QStringList listMediaNames(const QString &mediaFolder);

// The media folder of `type` in a source or library folder; for a source
// without one, where it would be.
QString mediaFolderOf(const QString &folder, FolderKind kind, const MediaType &type);

// Which file each word takes of one media folder.
struct MediaMatch
{
    MediaType type;
    FolderKind kind = FolderKind::Source;
    QString folder;      // the source or library folder
    QString mediaFolder; // its media folder of this type, or empty
    QString shownFolder;
    QStringList names;
    struct Taken
    {
        QString chosen;     // empty: the word has no file
        QStringList others; // the same word in a further format
    };
    std::vector<Taken> taken; // per text of Texts::ordered
    QSet<QString> used;
    QHash<QString, QString> takenFor; // folded text -> the file taken for it
    QStringList missing;              // folded texts without a file
};

// `names` are the files of `mediaFolder` (empty when there is none).
MediaMatch matchType(const Texts &texts, const QString &folder, FolderKind kind, const MediaType &type,
                     QStringList names, const QString &mediaFolder);

// Whether a text has a file of one kind in a folder, as matchType() would
// take one for it, from the folder's listing (made once): for a window that
// asks again text by text as the words change.
class MediaLookup
{
public:
    MediaLookup(const QString &folder, FolderKind kind, const MediaType &type);
    ~MediaLookup();
    MediaLookup(const MediaLookup &) = delete;
    MediaLookup &operator=(const MediaLookup &) = delete;

    bool has(const QString &folded, const QString &english) const;
    // The file the text takes and its further formats, as matchType() takes them.
    MediaMatch::Taken take(const QString &folded, const QString &english) const;
    // The media folder as the findings name it (MediaMatch::shownFolder).
    const QString &shownFolder() const;
    // The folder's match with no text taken yet: where it is, how it is
    // named, and its files (MediaMatch::names).
    const MediaMatch &listing() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The files a source's words take, in the order of their first words.
std::vector<SourceMedia> takenMedia(const Texts &texts, const MediaMatch &match);

} // namespace lexivox::authoring::media
