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

Texts collectTexts(const LibraryContent &content)
{
    Texts texts;
    for (std::size_t b = 0; b < content.books.size(); ++b) {
        for (std::size_t u = 0; u < content.books[b].units.size(); ++u) {
            const std::vector<ContentWord> &words = content.books[b].units[u].words;
            for (std::size_t w = 0; w < words.size(); ++w) {
                const ContentWord &word = words[w];
                if (!namesMedia(word.english))
                    continue;
                const QString folded = word.english.toCaseFolded();
                if (texts.places.contains(folded))
                    continue;
                texts.places.insert(folded, texts.ordered.size());
                texts.ordered.push_back({folded, TextPlace{word.english, word.chinese, &content, std::uint32_t(b),
                                                           std::uint32_t(u), std::uint32_t(w)}});
            }
        }
    }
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

} // namespace

MediaMatch matchType(const Texts &texts, const QString &folder, FolderKind kind, const MediaType &type,
                     QStringList names, const QString &mediaFolder)
{
    MediaMatch match;
    match.type = type;
    match.kind = kind;
    match.folder = folder;
    match.mediaFolder = mediaFolder;
    match.shownFolder = mediaFolder.isEmpty() ? (kind == FolderKind::Source ? type.sourceFolder : type.libraryFolder)
                                              : QFileInfo(mediaFolder).fileName();
    match.names = std::move(names);

    std::optional<LibraryResolver> library;
    NamesByBase byBase;
    if (kind == FolderKind::Library)
        library.emplace(folder, type, mediaFolder, match.names);
    else
        byBase = namesByBase(match.names);
    const QStringList suffixes = type.picture ? pictureSourceSuffixes() : recordingSourceSuffixes();

    match.taken.resize(texts.ordered.size());
    for (std::size_t i = 0; i < texts.ordered.size(); ++i) {
        const auto &[folded, place] = texts.ordered[i];
        MediaMatch::Taken &taken = match.taken[i];
        if (library)
            taken.chosen = library->take(folded, place.english);
        else
            taken = takeSourceFile(byBase, suffixes, folded, place.english);
        if (taken.chosen.isEmpty()) {
            match.missing.append(folded);
            continue;
        }
        match.used.insert(taken.chosen);
        match.takenFor.insert(folded, taken.chosen);
        for (const QString &other : std::as_const(taken.others))
            match.used.insert(other);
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
    listing.type = type;
    listing.kind = kind;
    listing.folder = folder;
    listing.mediaFolder = mediaFolder;
    listing.shownFolder = mediaFolder.isEmpty() ? (kind == FolderKind::Source ? type.sourceFolder : type.libraryFolder)
                                                : QFileInfo(mediaFolder).fileName();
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

std::vector<SourceMedia> takenMedia(const Texts &texts, const MediaMatch &match)
{
    std::vector<SourceMedia> media;
    for (std::size_t i = 0; i < texts.ordered.size(); ++i) {
        const QString &chosen = match.taken[i].chosen;
        if (chosen.isEmpty())
            continue;
        const TextPlace &place = texts.ordered[i].second;
        media.push_back({QDir(match.mediaFolder).filePath(chosen), place.english + match.type.extension, place.english,
                         place.where()});
    }
    return media;
}

} // namespace lexivox::authoring::media
