#include "editor/LiveChecks.h"

#include "authoring/CheckMedia.h"
#include "authoring/FileNames.h"
#include "authoring/MediaConvert.h"
#include "authoring/MediaMatch.h"
#include "editor/LibraryEditor.h"
#include "editor/LiveChecksState.h"

#include <QUndoStack>

#include <algorithm>

// The findings on the pictures and recordings, kind by kind as the check
// gives them: on the files the texts take, on the files no text takes (with
// the word each is likely meant for), on the texts without a file, and on a
// library's files left in clear form. The check's own functions make them,
// from the texts they concern only.
namespace lexivox::editor {

namespace {

using authoring::CheckReport;
using authoring::Finding;
using authoring::Level;
using authoring::MediaFileVerdict;
namespace media = authoring::media;

// Whether the check may say something of a file a text takes, by its verdict.
bool mayReport(const MediaFileVerdict &verdict)
{
    return !verdict.read || verdict.tooLarge > 0 || !verdict.usable ||
           (verdict.prepared && (verdict.prepared->outcome == authoring::MediaOutcome::Unusable ||
                                 verdict.prepared->outcome == authoring::MediaOutcome::Refused));
}

bool hasEndBlanks(const QString &text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

QString lowerSuffix(const QString &name)
{
    return authoring::suffixOf(name).toLower();
}

// The endings a source's media of this kind may have, which a save's edit
// of a text's file removes.
bool buildEnding(const media::MediaType &type, const QString &name)
{
    return (type.picture ? authoring::pictureSourceSuffixes() : authoring::recordingSourceSuffixes())
        .contains(authoring::suffixOf(name).toCaseFolded());
}

// Whether a file no text takes has an ending of this kind, so that it may
// be meant for a text without a file.
bool mediaEnding(const media::MediaType &type, const QString &name)
{
    const QString suffix = lowerSuffix(name);
    return u'.' + suffix == type.extension.toLower() || type.otherSuffixes.contains(suffix) ||
           (type.picture ? authoring::pictureSourceSuffixes() : authoring::recordingSourceSuffixes()).contains(suffix);
}

// The first word mark in a text: the index of the text a finding speaks of.
int firstMark(const QString &text)
{
    const qsizetype at = text.indexOf(live::kMark);
    return at < 0 ? -1 : live::markedRow(text.mid(at));
}

} // namespace

// The texts a kind's findings can speak of, as the check takes them, each
// named by a mark for its place.
struct LiveChecks::Matched
{
    authoring::LibraryContent content; // one unit of those texts' first words
    media::Texts texts;
    media::MediaMatch match;
    std::vector<const MediaFileVerdict *> verdicts; // by text; null: not judged
    std::vector<std::size_t> firsts;                // by text: its index into the first texts
};

void LiveChecks::addMediaFindings(const Places &places)
{
    // Each text where it first stands in the library, from the units' texts.
    std::size_t texts = 0;
    for (const BookState &book : m_books) {
        for (const UnitState &unit : book.units)
            texts += unit.media.size();
    }
    FirstIndex index;
    index.reserve(texts);
    for (std::size_t b = 0; b < m_books.size(); ++b) {
        for (std::size_t u = 0; u < m_books[b].units.size(); ++u) {
            for (const MediaText &text : m_books[b].units[u].media)
                index.add({b, u, &text});
        }
    }
    CheckReport found;
    found.keepAtMost(kShownPerKind);
    for (const int kind : {0, 1})
        addKindFindings(places, index, kind, found);
    m_report.append(found);
}

void LiveChecks::addKindFindings(const Places &places, const FirstIndex &index, int kind, CheckReport &out)
{
    const std::vector<FirstText> &firsts = index.firsts;
    const media::MediaMatch &listing = m_files[kind]->lookup->listing();
    const std::vector<char> taken = filesTaken(firsts, kind);
    const QStringList unused = unusedFiles(taken, index, kind);
    const bool mayBeMeant =
        std::any_of(unused.begin(), unused.end(), [&](const QString &name) { return mediaEnding(listing.type, name); });
    Matched matched;
    matchTexts(firsts, textsNeeded(index, kind, unused, mayBeMeant), kind, unused, matched);

    CheckReport found;
    const QSet<QString> meant = authoring::reportMatchedFiles(matched.texts, matched.match, matched.verdicts, found);
    const auto firstOfMark = [&](int r) -> const FirstText & { return firsts[matched.firsts[std::size_t(r)]]; };
    const auto place = [&](int r) {
        const FirstText &first = firstOfMark(r);
        return placeOf(places, first.book, first.unit, first.text->row);
    };
    for (const Finding &finding : found.findings()) {
        const QString where = live::placed(finding.where, place);
        out.add(finding.level, finding.kind, where, live::placed(finding.message, place), finding.hint);
        if (const int r = firstMark(finding.message); r >= 0 && std::size_t(r) < matched.firsts.size()) {
            const FirstText &first = firstOfMark(r);
            m_targets.insert(where, {int(first.book), int(first.unit), first.text->row});
        }
    }
    addNoMediaNotes(places, firsts, kind, meant, out);
    if (listing.kind == authoring::FolderKind::Library && m_judged && m_editor.undoStack().isClean())
        addLeftClear(taken, kind, out);
}

std::vector<char> LiveChecks::filesTaken(const std::vector<FirstText> &firsts, int kind) const
{
    // The files the texts take (1), and those a save removes for a text
    // whose file was set or removed since (2).
    const MediaFiles &files = *m_files[kind];
    const media::MediaMatch &listing = files.lookup->listing();
    std::vector<char> taken(std::size_t(listing.names.size()), 0);
    for (const FirstText &first : firsts) {
        if (first.text->chosen[kind] >= 0)
            taken[std::size_t(first.text->chosen[kind])] = 1;
        for (const int other : first.text->others[kind]) {
            if (other >= 0)
                taken[std::size_t(other)] = 1;
        }
    }
    for (const auto &[key, edit] :
         m_editor.document().media.of(kind == 0 ? MediaKind::Picture : MediaKind::Recording)) {
        for (const int i : files.byBase.value(key)) {
            if (buildEnding(listing.type, listing.names[i]))
                taken[std::size_t(i)] = 2;
        }
    }
    return taken;
}

QStringList LiveChecks::unusedFiles(const std::vector<char> &taken, const FirstIndex &index, int kind)
{
    // The files no text takes, in the listing's order: of the folder's, and
    // those a save writes for a text no word has any more. A library's save
    // builds it anew from its words, with none of them: once it is edited,
    // it has none.
    const media::MediaMatch &listing = m_files[kind]->lookup->listing();
    QStringList unused;
    if (listing.kind == authoring::FolderKind::Library && !m_editor.undoStack().isClean())
        return unused;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (taken[i] == 0)
            unused.append(listing.names[qsizetype(i)]);
    }
    bool added = false;
    for (const auto &[key, edit] :
         m_editor.document().media.of(kind == 0 ? MediaKind::Picture : MediaKind::Recording)) {
        if (!edit.file.isEmpty() && index.find(key) < 0 && listing.kind == authoring::FolderKind::Source) {
            unused.append(edit.english + u'.' + edit.file.suffix);
            added = true;
        }
    }
    if (added)
        std::sort(unused.begin(), unused.end());
    return unused;
}

std::vector<char> LiveChecks::textsNeeded(const FirstIndex &index, int kind, const QStringList &unused,
                                          bool mayBeMeant) const
{
    // The texts the findings can speak of: those whose file has a finding
    // or further formats, those an unused file is named like (or with blanks
    // at their ends), and those without a file when an unused one may be meant for them.
    const MediaFiles &files = *m_files[kind];
    const auto &books = m_editor.document().books;
    const std::vector<FirstText> &firsts = index.firsts;
    std::vector<char> needed(firsts.size(), 0);
    for (std::size_t f = 0; f < firsts.size(); ++f) {
        const MediaText &text = *firsts[f].text;
        const int chosen = text.chosen[kind];
        const bool judged = chosen >= 0 && m_judged && mayReport(files.verdicts[std::size_t(chosen)]);
        needed[f] = !text.others[kind].empty() || judged || (chosen == -1 && mayBeMeant) ||
                    (!unused.empty() &&
                     hasEndBlanks(books[firsts[f].book].units[firsts[f].unit].words[std::size_t(text.row)].english));
    }
    for (const QString &name : unused) {
        const QString base = authoring::baseOf(name);
        for (const QString &key : {base.toCaseFolded(), base.trimmed().toCaseFolded()}) {
            if (const int found = index.find(key); found >= 0)
                needed[std::size_t(found)] = 1;
        }
    }
    return needed;
}

void LiveChecks::matchTexts(const std::vector<FirstText> &firsts, const std::vector<char> &needed, int kind,
                            const QStringList &unused, Matched &matched) const
{
    const MediaFiles &files = *m_files[kind];
    const QStringList &names = files.lookup->listing().names;
    const EditorDocument &document = m_editor.document();
    const auto &edits = document.media.of(kind == 0 ? MediaKind::Picture : MediaKind::Recording);
    matched.texts.setContent(&matched.content);
    matched.content.books.resize(1);
    matched.content.books[0].units.resize(1);
    std::vector<authoring::ContentWord> &words = matched.content.books[0].units[0].words;
    media::MediaMatch &match = matched.match;
    match = files.lookup->listing();
    match.names = unused; // the files no text takes, which are all it lists
    for (std::size_t f = 0; f < firsts.size(); ++f) {
        if (!needed[f])
            continue;
        const MediaText &text = *firsts[f].text;
        const EditorWord &word = document.books[firsts[f].book].units[firsts[f].unit].words[std::size_t(text.row)];
        const auto r = std::uint32_t(words.size());
        words.push_back({word.english, word.chinese, live::rowMark(int(r))});
        matched.texts.addWord(0, 0, r, words.back());
        media::MediaMatch::Taken taken;
        const int chosen = text.chosen[kind];
        if (chosen >= 0) {
            taken.chosen = names[chosen];
        } else if (chosen == MediaText::kSetFile) {
            const auto edit = edits.find(text.folded);
            taken.chosen = edit != edits.end() ? edit->second.english + u'.' + edit->second.file.suffix
                                               : word.english + match.type.extension;
        }
        for (const int other : text.others[kind]) {
            if (other >= 0)
                taken.others.append(names[other]);
        }
        if (taken.chosen.isEmpty())
            match.missing.push_back(r);
        if (!taken.others.isEmpty())
            match.others.push_back({r, std::move(taken.others)});
        match.chosen.push_back(std::move(taken.chosen));
        matched.verdicts.push_back(chosen >= 0 && m_judged ? &files.verdicts[std::size_t(chosen)] : nullptr);
        matched.firsts.push_back(f);
    }
}

void LiveChecks::addNoMediaNotes(const Places &places, const std::vector<FirstText> &firsts, int kind,
                                 const QSet<QString> &meant, CheckReport &out)
{
    // Each text without a file of this kind (but those a file is meant for),
    // noted on its first word. A library of many words without media has as
    // many notes: past those shown, they are only counted, as the check does.
    const bool picture = kind == 0;
    const QString noteKind = authoring::noMediaKind(picture);
    const QString &shownFolder = m_files[kind]->lookup->shownFolder();
    const EditorDocument &document = m_editor.document();
    int noted = 0;
    int counted = 0;
    for (const FirstText &first : firsts) {
        if (first.text->chosen[kind] != -1 || (!meant.isEmpty() && meant.contains(first.text->folded)))
            continue;
        if (noted >= kShownPerKind) {
            ++counted;
            continue;
        }
        ++noted;
        const int row = first.text->row;
        const QString where = placeOf(places, first.book, first.unit, row);
        const QString &english = document.books[first.book].units[first.unit].words[std::size_t(row)].english;
        out.add(Level::Note, noteKind, where, authoring::noMediaMessage(picture, shownFolder, english));
        m_targets.insert(where, {int(first.book), int(first.unit), row});
    }
    out.addCounted(Level::Note, noteKind, counted);
}

void LiveChecks::addLeftClear(const std::vector<char> &taken, int kind, CheckReport &out) const
{
    // A library's files in clear form, as judged when a word takes them or none does.
    const MediaFiles &files = *m_files[kind];
    const QStringList &names = files.lookup->listing().names;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const std::vector<char> &clear = files.clear[taken[i] == 1 ? 0 : 1];
        if (taken[i] != 2 && i < clear.size() && clear[i])
            authoring::reportLeftClear(files.lookup->shownFolder(), names[qsizetype(i)], out);
    }
}

} // namespace lexivox::editor
