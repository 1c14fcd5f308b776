#pragma once

#include "authoring/CheckMedia.h"
#include "authoring/FileNames.h"
#include "authoring/FoldedTexts.h"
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

// Every word with a text that can name media, one for each case-folded
// form, at the place it first stands, with the spelling and the Chinese
// text of that word. A text is known by its number, in the order of the
// first places. Held compactly (the texts in one array, their places as
// numbers): a library's words can be let go once their texts are taken.
class Texts
{
public:
    // The places are named from `content`: its books' names and units'
    // captions, and the words it still holds (a source's lines).
    explicit Texts(const LibraryContent *content = nullptr) : m_content(content) {}
    void setContent(const LibraryContent *content) { m_content = content; }
    // Takes the words of book `b` (0-based) that can name media; the books
    // come in order.
    void addBook(std::size_t b, const ContentBook &book);
    // Takes word `w` of unit `u` of book `b` (0-based) unless a text folding
    // like its English one is there; whether it was taken.
    bool addWord(std::size_t b, std::size_t u, std::size_t w, const ContentWord &word);

    std::size_t size() const { return m_places.size(); }
    QString english(std::size_t i) const { return m_english.at(qsizetype(i)).toString(); }
    QString folded(std::size_t i) const { return english(i).toCaseFolded(); }
    QString chinese(std::size_t i) const;
    // The number of the text folding like `text`, or -1.
    qsizetype indexOf(const QString &text) const { return m_english.indexOf(text); }
    // The word's place for messages, made when asked for.
    QString where(std::size_t i) const;
    // The place the word keeps itself (a source's line), or an empty text.
    QString keptWhere(std::size_t i) const;

private:
    struct Place
    {
        std::uint32_t book = 0; // 0-based
        std::uint32_t unit = 0;
        std::uint32_t word = 0;
    };
    // The word, when the content still holds it.
    const ContentWord *heldWord(const Place &place) const;

    const LibraryContent *m_content = nullptr;
    FoldedTexts m_english;
    std::vector<char16_t> m_chinese;
    std::vector<std::uint32_t> m_chineseEnds;
    std::vector<Place> m_places;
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
    std::vector<QString> chosen; // per text of Texts: the file taken, or empty
    // The texts (by number, ascending) with the same word in further formats.
    std::vector<std::pair<std::size_t, QStringList>> others;
    QSet<QString> used;
    std::vector<std::uint32_t> missing; // the texts without a file, in order

    // The further formats of text `i`, or none.
    const QStringList &othersOf(std::size_t i) const;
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
