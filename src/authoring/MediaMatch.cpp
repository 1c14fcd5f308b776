#include "authoring/MediaMatch.h"

#include "authoring/MediaConvert.h"

#include "core/LibraryLayout.h"
#include "folder/FolderIndex.h"
#include "scrambler/LibraryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace lexivox::authoring::media {

MediaType pictureType()
{
    return {true,
            kPicturesSourceFolder,
            layout::kPictureFolder,
            layout::kPictureExtension,
            {QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("gif"),
             QStringLiteral("webp"), QStringLiteral("tif"), QStringLiteral("tiff")}};
}

MediaType recordingType()
{
    return {false,
            kRecordingsSourceFolder,
            layout::kVoiceFolder,
            layout::kVoiceExtension,
            {QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("flac"), QStringLiteral("oga"),
             QStringLiteral("wave")}};
}

void Texts::addBook(std::size_t b, const ContentBook &book)
{
    for (std::size_t u = 0; u < book.units.size(); ++u) {
        const std::vector<ContentWord> &words = book.units[u].words;
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (namesMedia(words[w].english))
                addWord(b, u, w, words[w]);
        }
    }
}

bool Texts::addWord(std::size_t b, std::size_t u, std::size_t w, const ContentWord &word)
{
    if (!m_english.add(word.english))
        return false;
    m_chinese.insert(m_chinese.end(), word.chinese.utf16(), word.chinese.utf16() + word.chinese.size());
    m_chineseEnds.push_back(std::uint32_t(m_chinese.size()));
    m_places.push_back({std::uint32_t(b), std::uint32_t(u), std::uint32_t(w)});
    return true;
}

QString Texts::chinese(std::size_t i) const
{
    const std::uint32_t begin = i == 0 ? 0 : m_chineseEnds[i - 1];
    return QStringView(m_chinese.data() + begin, qsizetype(m_chineseEnds[i] - begin)).toString();
}

const ContentWord *Texts::heldWord(const Place &place) const
{
    const std::vector<ContentWord> &words = m_content->books[place.book].units[place.unit].words;
    return place.word < words.size() ? &words[place.word] : nullptr;
}

QString Texts::where(std::size_t i) const
{
    const Place &place = m_places[i];
    const ContentBook &book = m_content->books[place.book];
    if (heldWord(place))
        return placeInBook(int(place.book + 1), book, place.unit, place.word);
    return libraryWordPlace(int(place.book + 1), book.name, int(place.unit + 1), book.units[place.unit].caption,
                            int(place.word + 1), english(i));
}

QString Texts::keptWhere(std::size_t i) const
{
    const ContentWord *word = heldWord(m_places[i]);
    return word ? word->where : QString();
}

Texts collectTexts(const LibraryContent &content)
{
    Texts texts(&content);
    for (std::size_t b = 0; b < content.books.size(); ++b)
        texts.addBook(b, content.books[b]);
    return texts;
}

// The regular files of a media folder (links left out), by name. The
// folder's entries say their type themselves on most file systems: a
// folder of 100,000 pictures is listed without looking at each file.
QStringList listMediaNames(const QString &mediaFolder)
{
    QStringList names;
    if (mediaFolder.isEmpty())
        return names;
    DIR *dir = ::opendir(QFile::encodeName(mediaFolder).constData());
    if (dir == nullptr)
        return names;
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st = {};
            regular = ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

QString mediaFolderOf(const QString &folder, FolderKind kind, const MediaType &type)
{
    if (kind == FolderKind::Library)
        return libraryMediaFolder(folder, type.libraryFolder);
    const QString found = libraryMediaFolder(folder, type.sourceFolder);
    return found.isEmpty() ? QDir(folder).filePath(type.sourceFolder) : found;
}

namespace {

// A source's names by case-folded base (before the last dot), then ending:
// one look-up per word, whatever the number of endings.
using NamesByBase = QHash<QString, QHash<QString, QStringList>>;

NamesByBase namesByBase(const QStringList &names)
{
    NamesByBase byBase;
    for (const QString &name : names)
        byBase[baseOf(name).toCaseFolded()][suffixOf(name).toCaseFolded()].append(name);
    return byBase;
}

// A source's media may come in any format the build converts, as
// <english>.<suffix>: the first of `suffixes` found is taken (the exact
// spelling before one that differs in letter case), the others are noted.
MediaMatch::Taken takeSourceFile(const NamesByBase &byBase, const QStringList &suffixes, const QString &folded,
                                 const QString &english)
{
    MediaMatch::Taken taken;
    QStringList candidates;
    const auto base = byBase.constFind(folded);
    if (base != byBase.constEnd()) {
        for (const QString &suffix : suffixes) {
            const auto found = base->constFind(suffix);
            if (found != base->constEnd())
                (candidates.isEmpty() ? candidates : taken.others) += *found;
        }
    }
    if (!candidates.isEmpty()) {
        const QString exact = english + u'.' + suffixes.first();
        taken.chosen = candidates.contains(exact) ? exact : candidates.first();
    }
    return taken;
}

// A library's files as the program resolves a text to them: the media folder
// it finds, and in it the first name in code-point order of those that fold
// alike. Read from the listing when the program finds the folder that was
// listed (else asked of the folder word by word).
class LibraryResolver
{
public:
    LibraryResolver(const QString &folder, const MediaType &type, const QString &mediaFolder, const QStringList &names)
        : m_files(folder), m_type(type), m_mediaPath(QFileInfo(mediaFolder).absoluteFilePath())
    {
        const folder::LibraryFolder *handle = m_files.folder();
        m_fromListing =
            mediaFolder.isEmpty() ||
            (handle && folder::findEntry(*handle, {}, type.libraryFolder, folder::EntryKind::Folder,
                                         folder::Spelling::ExactFirst) == QFileInfo(mediaFolder).fileName());
        if (m_fromListing && !mediaFolder.isEmpty()) {
            for (const QString &name : names) {
                auto first = m_firstSpelling.find(name.toCaseFolded());
                if (first == m_firstSpelling.end())
                    m_firstSpelling.insert(name.toCaseFolded(), name);
                else if (folder::codePointLess(name, *first))
                    *first = name;
            }
        }
    }

    // The name of the file the program takes for a text, or an empty string.
    QString take(const QString &folded, const QString &english) const
    {
        if (m_fromListing)
            return m_firstSpelling.value(folded + m_foldedExtension);
        const QString found = m_type.picture ? m_files.findWordPicture(english) : m_files.findWordVoice(english);
        if (!found.isEmpty() && QFileInfo(found).absolutePath() == m_mediaPath)
            return QFileInfo(found).fileName();
        return {};
    }

private:
    scrambler::LibraryFiles m_files;
    MediaType m_type;
    QString m_mediaPath;
    QString m_foldedExtension = m_type.extension.toCaseFolded();
    bool m_fromListing = false;
    QHash<QString, QString> m_firstSpelling; // case-folded name -> the name the program takes
};

// The kind of media a match is of, and the folder it lists.
void placeMatch(MediaMatch &match, const QString &folder, FolderKind kind, const MediaType &type,
                const QString &mediaFolder)
{
    match.type = type;
    match.kind = kind;
    match.folder = folder;
    match.mediaFolder = mediaFolder;
    match.shownFolder = mediaFolder.isEmpty() ? (kind == FolderKind::Source ? type.sourceFolder : type.libraryFolder)
                                              : QFileInfo(mediaFolder).fileName();
}

} // namespace

MediaMatch matchType(const Texts &texts, const QString &folder, FolderKind kind, const MediaType &type,
                     QStringList names, const QString &mediaFolder)
{
    MediaMatch match;
    placeMatch(match, folder, kind, type, mediaFolder);
    match.names = std::move(names);

    std::optional<LibraryResolver> library;
    NamesByBase byBase;
    if (kind == FolderKind::Library)
        library.emplace(folder, type, mediaFolder, match.names);
    else
        byBase = namesByBase(match.names);
    const QStringList suffixes = type.picture ? pictureSourceSuffixes() : recordingSourceSuffixes();

    match.chosen.resize(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QString english = texts.english(i);
        const QString folded = english.toCaseFolded();
        MediaMatch::Taken taken;
        if (library)
            taken.chosen = library->take(folded, english);
        else
            taken = takeSourceFile(byBase, suffixes, folded, english);
        if (taken.chosen.isEmpty()) {
            match.missing.push_back(std::uint32_t(i));
            continue;
        }
        match.used.insert(taken.chosen);
        for (const QString &other : std::as_const(taken.others))
            match.used.insert(other);
        match.chosen[i] = std::move(taken.chosen);
        if (!taken.others.isEmpty())
            match.others.push_back({i, std::move(taken.others)});
    }
    return match;
}

struct MediaLookup::State
{
    MediaMatch listing;
    QStringList suffixes;
    std::optional<LibraryResolver> library;
    NamesByBase byBase;
};

MediaLookup::MediaLookup(const QString &folder, FolderKind kind, const MediaType &type)
    : m_state(std::make_unique<State>())
{
    State &state = *m_state;
    const QString mediaFolder = folder.isEmpty() ? QString() : mediaFolderOf(folder, kind, type);
    MediaMatch &listing = state.listing;
    placeMatch(listing, folder, kind, type, mediaFolder);
    listing.names = listMediaNames(mediaFolder);
    state.suffixes = type.picture ? pictureSourceSuffixes() : recordingSourceSuffixes();
    if (kind == FolderKind::Library && !folder.isEmpty())
        state.library.emplace(folder, type, mediaFolder, state.listing.names);
    else
        state.byBase = namesByBase(state.listing.names);
}

MediaLookup::~MediaLookup() = default;

bool MediaLookup::has(const QString &folded, const QString &english) const
{
    if (m_state->library)
        return !m_state->library->take(folded, english).isEmpty();
    return !takeSourceFile(m_state->byBase, m_state->suffixes, folded, english).chosen.isEmpty();
}

MediaMatch::Taken MediaLookup::take(const QString &folded, const QString &english) const
{
    if (m_state->library)
        return {m_state->library->take(folded, english), {}};
    return takeSourceFile(m_state->byBase, m_state->suffixes, folded, english);
}

const QString &MediaLookup::shownFolder() const
{
    return m_state->listing.shownFolder;
}

const MediaMatch &MediaLookup::listing() const
{
    return m_state->listing;
}

const QStringList &MediaMatch::othersOf(std::size_t i) const
{
    static const QStringList none;
    const auto found = std::lower_bound(others.begin(), others.end(), i,
                                        [](const auto &entry, std::size_t text) { return entry.first < text; });
    return found != others.end() && found->first == i ? found->second : none;
}

std::vector<SourceMedia> takenMedia(const Texts &texts, const MediaMatch &match)
{
    std::vector<SourceMedia> media;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QString &chosen = match.chosen[i];
        if (chosen.isEmpty())
            continue;
        const QString english = texts.english(i);
        media.push_back(
            {QDir(match.mediaFolder).filePath(chosen), english + match.type.extension, english, texts.where(i)});
    }
    return media;
}

} // namespace lexivox::authoring::media
