#include "editor/LiveChecks.h"

#include "authoring/CheckMedia.h"
#include "authoring/CheckSource.h"
#include "authoring/OnCores.h"
#include "editor/LibraryEditor.h"
#include "editor/LiveChecksState.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

// The checks of one unit's words (their texts, scripts, media and fit in
// the learner's window), and the first measure of the whole library's texts.
namespace lexivox::editor {

namespace {

using authoring::CheckReport;
using live::rowMark;
using Misfits = std::vector<authoring::TextFitter::Misfit>;

TextFit fitOfMisfits(const Misfits &misfits)
{
    if (misfits.empty())
        return TextFit::Fits;
    return std::any_of(misfits.begin(), misfits.end(), [](const auto &misfit) { return misfit.cut; })
               ? TextFit::Cut
               : TextFit::NearEdge;
}

// The line breaks inside a word's fields: a CSV writes them as they are, so
// the word's line takes that many more lines of the file.
int lineBreaksIn(const SourceFormat &format, const EditorBook &book, const EditorUnit &unit, const EditorWord &word)
{
    int breaks =
        int(book.name.count(u'\n') + unit.caption.count(u'\n') + word.english.count(u'\n') + word.chinese.count(u'\n'));
    if (word.origin >= 0 && std::size_t(word.origin) < format.lines.size()) {
        const QStringList &fields = format.lines[std::size_t(word.origin)].fields;
        for (int f = 0; f < fields.size(); ++f) {
            if (std::find(std::begin(format.columns), std::begin(format.columns) + 4, f) ==
                std::begin(format.columns) + 4)
                breaks += int(fields[f].count(u'\n'));
        }
    }
    return breaks;
}

} // namespace

Misfits LiveChecks::fitted(QHash<QString, Misfits> &cache, const QString &text, int which)
{
    const auto found = cache.constFind(text);
    if (found != cache.constEnd())
        return *found;
    Misfits misfits;
    switch (which) {
    case 0:
        misfits = m_fitter->english(text);
        break;
    case 1:
        misfits = m_fitter->chinese(text);
        break;
    case 2:
        misfits = m_fitter->unitCaption(text);
        break;
    default:
        misfits = m_fitter->bookName(text);
        break;
    }
    cache.insert(text, misfits);
    return misfits;
}

void LiveChecks::startFirstCheck()
{
    // The texts of the whole library are measured on other threads, on every
    // core, as the check measures them, while the window comes up; the units
    // take the measures from the cache once they are in.
    m_ready = false;
    std::array<std::vector<QString>, 2> texts;
    for (const EditorBook &book : m_editor.document().books) {
        for (const EditorUnit &unit : book.units) {
            for (const EditorWord &word : unit.words) {
                texts[0].push_back(word.english);
                texts[1].push_back(word.chinese);
            }
        }
    }
    m_worker = std::jthread([this, texts = std::move(texts)](std::stop_token stop) mutable {
        for (int which = 0; which < 2; ++which) {
            std::vector<QString> &list = texts[which];
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            constexpr std::size_t kPerRun = 256;
            std::vector<std::vector<Misfits>> found((list.size() + kPerRun - 1) / kPerRun);
            authoring::onEveryCore(found.size(), [&](std::size_t run) {
                if (stop.stop_requested())
                    return;
                const authoring::TextFitter fitter;
                const std::size_t first = run * kPerRun;
                const std::size_t last = std::min(list.size(), first + kPerRun);
                for (std::size_t i = first; i < last; ++i)
                    found[run].push_back(which == 0 ? fitter.english(list[i]) : fitter.chinese(list[i]));
            });
            if (stop.stop_requested())
                return;
            auto &measured = m_measured[which];
            measured.clear();
            measured.reserve(list.size());
            for (std::size_t i = 0; i < list.size(); ++i)
                measured.push_back({std::move(list[i]), std::move(found[i / kPerRun][i % kPerRun])});
        }
        QMetaObject::invokeMethod(
            this, [this] { finishFirstCheck(); }, Qt::QueuedConnection);
    });
}

void LiveChecks::finishFirstCheck()
{
    if (m_ready)
        return;
    if (m_worker.joinable())
        m_worker.join();
    for (int which = 0; which < 2; ++which) {
        for (auto &[text, misfits] : m_measured[which]) {
            if (!m_fitCache[which].contains(text))
                m_fitCache[which].insert(text, std::move(misfits));
        }
        m_measured[which].clear();
    }
    m_ready = true;
    m_structureDirty = true;
    scheduleChanged();
}

void LiveChecks::checkUnit(int b, int u, UnitState &state)
{
    const EditorDocument &document = m_editor.document();
    const EditorBook &book = document.books[std::size_t(b)];
    const EditorUnit &unit = book.units[std::size_t(u)];
    const bool source = linePlaces();
    const SourceFormat &format = document.format;
    state = UnitState{};
    state.dirty = false;
    state.words = unit.words.size();
    state.fits.assign(unit.words.size() * 2, TextFit::Fits);
    m_wordsChecked += int(unit.words.size());

    const authoring::WordTextCheck textCheck;
    CheckReport lineReport;
    CheckReport fitReport;
    authoring::ContentUnit content{unit.caption, {}};
    content.words.reserve(unit.words.size());
    std::set<QString> seenTexts;
    for (std::size_t row = 0; row < unit.words.size(); ++row) {
        const EditorWord &word = unit.words[row];
        const QString where = rowMark(int(row));
        bool kept = true;
        if (source) {
            kept = textCheck.check(book.name, unit.caption, word.english, word.chinese, where, lineReport);
            state.scripts.take(int(row), word.english, word.chinese);
            if (format.separator != u'\t') {
                const int breaks = lineBreaksIn(format, book, unit, word);
                if (breaks > 0) {
                    state.extraLines.resize(unit.words.size(), 0);
                    state.extraLines[row] = breaks;
                }
            }
        }
        if (!kept)
            continue;
        content.words.push_back({word.english, word.chinese, where});
        if (authoring::namesMedia(word.english)) {
            QString folded = mediaKey(word.english);
            if (seenTexts.insert(folded).second)
                state.media.push_back(mediaOf(int(row), std::move(folded), word.english));
        }
        const Misfits english = fitted(m_fitCache[0], word.english, 0);
        const Misfits chinese = fitted(m_fitCache[1], word.chinese, 1);
        state.fits[row * 2] = fitOfMisfits(english);
        state.fits[row * 2 + 1] = fitOfMisfits(chinese);
        for (const Misfits *misfits : {&english, &chinese}) {
            for (const auto &misfit : *misfits)
                authoring::TextFitter::add(where, misfit.message, fitReport);
        }
    }
    state.lineFindings = lineReport.findings();
    state.fitFindings = fitReport.findings();

    state.kept = content.words.size();
    authoring::LibraryContent one;
    one.books.push_back({book.name, {std::move(content)}});
    CheckReport words;
    authoring::checkWords(one, words);
    state.wordFindings = words.findings();
}

TextFit LiveChecks::fitOf(int book, int unit, int row, int column)
{
    update();
    if (book < 0 || std::size_t(book) >= m_books.size() || unit < 0 ||
        std::size_t(unit) >= m_books[std::size_t(book)].units.size() || column < 0 || column > 1)
        return TextFit::Fits;
    const UnitState &state = m_books[std::size_t(book)].units[std::size_t(unit)];
    const std::size_t at = std::size_t(row) * 2 + std::size_t(column);
    if (row < 0 || at >= state.fits.size())
        return TextFit::Fits;
    // What the learner sees on this screen comes first; a finding of the
    // check on the text is marked all the same.
    const EditorWord &word =
        m_editor.document().books[std::size_t(book)].units[std::size_t(unit)].words[std::size_t(row)];
    if (!cutWhereShown(column == 0 ? word.english : word.chinese, column).empty())
        return TextFit::Cut;
    return state.fits[at] == TextFit::Cut ? TextFit::CutElsewhere : state.fits[at];
}

QStringList LiveChecks::fitMessages(int book, int unit, int row, int column)
{
    QStringList messages;
    const TextFit fit = fitOf(book, unit, row, column);
    if (fit == TextFit::Fits)
        return messages;
    const EditorWord &word =
        m_editor.document().books[std::size_t(book)].units[std::size_t(unit)].words[std::size_t(row)];
    const QString &text = column == 0 ? word.english : word.chinese;
    const int percent = qRound(m_shownZoom * 100);
    // The cut at this screen's zoom, then the check's findings (those it
    // measures at the window's own size say no zoom; a screen at 100 % gives the same).
    QStringList shown;
    for (const auto &misfit : cutWhereShown(text, column)) {
        shown.append(misfit.message);
        messages.append(tr("At this screen's zoom (%1 %): %2").arg(percent).arg(misfit.message));
    }
    if (fit == TextFit::CutElsewhere)
        messages.append(tr("At this screen's zoom (%1 %) it shows whole; on other screens:").arg(percent));
    for (const auto &misfit : fitted(m_fitCache[column], text, column)) {
        if (!shown.contains(misfit.message))
            messages.append(misfit.message);
    }
    return messages;
}

void LiveChecks::setShownZoom(double zoom)
{
    if (zoom <= 0 || qFuzzyCompare(zoom, m_shownZoom))
        return;
    m_shownZoom = zoom;
    m_shownFitter.reset();
    m_shownCache[0].clear();
    m_shownCache[1].clear();
    scheduleChanged();
}

const Misfits &LiveChecks::cutWhereShown(const QString &text, int column)
{
    QHash<QString, Misfits> &cache = m_shownCache[column];
    const auto found = cache.constFind(text);
    if (found != cache.constEnd())
        return *found;
    if (!m_shownFitter)
        m_shownFitter = std::make_unique<authoring::TextFitter>(m_shownZoom);
    return *cache.insert(text, column == 0 ? m_shownFitter->english(text) : m_shownFitter->chinese(text));
}

} // namespace lexivox::editor
