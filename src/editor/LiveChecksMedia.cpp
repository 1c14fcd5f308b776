#include "editor/LiveChecks.h"

#include "authoring/CheckMedia.h"
#include "authoring/MediaMatch.h"
#include "editor/LibraryEditor.h"
#include "editor/LiveChecksState.h"

#include <QSet>

#include <algorithm>

// Which texts have a picture and a recording: the folder's files as listed
// at opening or the last save, with what was set or removed since.
namespace lexivox::editor {

using authoring::CheckReport;
using authoring::Level;

void LiveChecks::listMedia()
{
    const EditorDocument &document = m_editor.document();
    const auto kind =
        document.kind == DocumentKind::Library ? authoring::FolderKind::Library : authoring::FolderKind::Source;
    m_saved[0] =
        std::make_unique<authoring::media::MediaLookup>(document.folder, kind, authoring::media::pictureType());
    m_saved[1] =
        std::make_unique<authoring::media::MediaLookup>(document.folder, kind, authoring::media::recordingType());
}

void LiveChecks::markMediaOf(const QString &key)
{
    // The units with a word of that text (every unit for none) are checked again.
    const auto &books = m_editor.document().books;
    for (std::size_t b = 0; b < books.size() && b < m_books.size(); ++b) {
        for (std::size_t u = 0; u < books[b].units.size() && u < m_books[b].units.size(); ++u) {
            const auto &words = books[b].units[u].words;
            if (key.isEmpty() || std::any_of(words.begin(), words.end(),
                                             [&](const EditorWord &word) { return mediaKey(word.english) == key; }))
                m_books[b].units[u].dirty = true;
        }
    }
    m_dirty = true;
    scheduleChanged();
}

bool LiveChecks::hasMedia(MediaKind kind, const QString &folded, const QString &english) const
{
    // What was set since the save, else what the folder holds.
    const auto &edits = m_editor.document().media.of(kind);
    const auto edit = edits.find(folded);
    if (edit != edits.end())
        return !edit->second.file.isEmpty();
    return m_saved[kind == MediaKind::Picture ? 0 : 1]->has(folded, english);
}

void LiveChecks::addNoMediaNotes(const Places &places)
{
    // Each text without a picture, then each without a recording, noted on
    // its first word. A library of many words without media has as many
    // notes: past those shown, they are only counted, as the check does.
    struct Noted
    {
        std::size_t book;
        std::size_t unit;
        int row;
    };
    std::vector<Noted> without[2]; // pictures, recordings
    QSet<QString> seen;
    for (std::size_t b = 0; b < m_books.size(); ++b) {
        for (std::size_t u = 0; u < m_books[b].units.size(); ++u) {
            for (const UnitState::NoMedia &text : m_books[b].units[u].noMedia) {
                const qsizetype before = seen.size();
                seen.insert(text.folded);
                if (seen.size() == before)
                    continue;
                if (text.picture)
                    without[0].push_back({b, u, text.row});
                if (text.recording)
                    without[1].push_back({b, u, text.row});
            }
        }
    }
    const EditorDocument &document = m_editor.document();
    CheckReport noMedia;
    noMedia.keepAtMost(kShownPerKind);
    for (const int which : {0, 1}) {
        const bool picture = which == 0;
        const QString kind = authoring::noMediaKind(picture);
        const QString &shownFolder = m_saved[which]->shownFolder();
        for (std::size_t i = 0; i < without[which].size(); ++i) {
            if (i >= std::size_t(kShownPerKind)) {
                noMedia.add(Level::Note, kind, QString(), QString());
                continue;
            }
            const auto [b, u, row] = without[which][i];
            const QString where = placeOf(places, b, u, row);
            const QString &english = document.books[b].units[u].words[std::size_t(row)].english;
            noMedia.add(Level::Note, kind, where, authoring::noMediaMessage(picture, shownFolder, english));
            m_targets.insert(where, {int(b), int(u), row});
        }
    }
    m_report.append(noMedia);
}

} // namespace lexivox::editor
