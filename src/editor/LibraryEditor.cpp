#include "editor/LibraryEditor.h"

#include "authoring/FieldEscapes.h"

#include <QUndoCommand>

#include <algorithm>

namespace lexivox::editor {

namespace {

class EditCommand : public QUndoCommand
{
public:
    EditCommand(const QString &label, std::function<void()> redo, std::function<void()> undo)
        : QUndoCommand(label), m_redo(std::move(redo)), m_undo(std::move(undo))
    {
    }
    void redo() override { m_redo(); }
    void undo() override { m_undo(); }

private:
    std::function<void()> m_redo;
    std::function<void()> m_undo;
};

// Where the item at `place` stands once the one at `from` has moved to `to`.
int movedPlace(int place, int from, int to)
{
    if (place == from)
        return to;
    if (from < to && place > from && place <= to)
        return place - 1;
    if (to < from && place >= to && place < from)
        return place + 1;
    return place;
}

} // namespace

LibraryEditor::LibraryEditor(EditorDocument document, QObject *parent)
    : QObject(parent), m_document(std::move(document)), m_tree(*this), m_words(*this)
{
    connect(&m_previews, &MediaPreviews::ready, this,
            [this](MediaKind kind, const QString &key) { showMediaOf(kind, key); });
}

MediaFile LibraryEditor::currentMedia(MediaKind kind, const QString &english) const
{
    const auto &edits = m_document.media.of(kind);
    if (const auto found = edits.find(mediaKey(english)); found != edits.end())
        return found->second.file;
    return savedMedia(m_document.kind, m_document.folder, kind, english);
}

MediaPreviews::Loader LibraryEditor::mediaLoader(MediaKind kind, const QString &english) const
{
    const auto &edits = m_document.media.of(kind);
    if (const auto found = edits.find(mediaKey(english)); found != edits.end())
        return [file = found->second.file] { return file; };
    return [documentKind = m_document.kind, folder = m_document.folder, kind, english] {
        return savedMedia(documentKind, folder, kind, english);
    };
}

void LibraryEditor::showMediaOf(MediaKind kind, const QString &key)
{
    const auto *list = m_words.words();
    if (!list)
        return;
    const int column = kind == MediaKind::Picture ? WordTableModel::Picture : WordTableModel::Recording;
    // The column at once: a view repaints only the cells it shows, while a
    // search of a long unit's rows for the text, for every picture decoded
    // as the table scrolls, would stall the scrolling.
    Q_UNUSED(key);
    if (!list->empty())
        emit m_words.dataChanged(m_words.index(0, column), m_words.index(int(list->size()) - 1, column));
}

void LibraryEditor::applyMedia(MediaKind kind, const MediaEdit &edit)
{
    const QString key = mediaKey(edit.english);
    m_document.media.of(kind)[key] = edit;
    m_previews.forget(kind, key);
    showMediaOf(kind, key);
    emit mediaChanged(kind, key);
}

void LibraryEditor::setMedia(MediaKind kind, const QString &english, const MediaFile &file, const QString &label)
{
    if (!canHaveMedia(english))
        return;
    // What there was before, as content: undone after a save, it is written back.
    const MediaEdit before{english, currentMedia(kind, english)};
    const MediaEdit after{english, file};
    push(label, [=, this] { applyMedia(kind, after); }, [=, this] { applyMedia(kind, before); });
}

void LibraryEditor::mediaSaved()
{
    m_previews.forgetAll();
    const auto *list = m_words.words();
    if (list && !list->empty())
        emit m_words.dataChanged(m_words.index(0, WordTableModel::Picture),
                                 m_words.index(int(list->size()) - 1, WordTableModel::Recording));
    emit mediaChanged(MediaKind::Picture, QString());
    emit mediaChanged(MediaKind::Recording, QString());
}

void LibraryEditor::showUnit(int book, int unit)
{
    if (book == m_words.m_book && unit == m_words.m_unit)
        return;
    m_words.beginResetModel();
    m_words.m_book = book;
    m_words.m_unit = unit;
    m_words.endResetModel();
}

std::vector<EditorWord> &LibraryEditor::wordsOf(int book, int unit)
{
    return m_document.books[std::size_t(book)].units[std::size_t(unit)].words;
}

void LibraryEditor::push(const QString &label, std::function<void()> redo, std::function<void()> undo)
{
    if (readOnly())
        return;
    m_undo.push(new EditCommand(label, std::move(redo), std::move(undo)));
}

void LibraryEditor::applyText(int book, int unit, int row, int column, const QString &text)
{
    EditorWord &word = wordsOf(book, unit)[std::size_t(row)];
    (column == WordTableModel::English ? word.english : word.chinese) = text;
    if (m_words.m_book == book && m_words.m_unit == unit) {
        // The picture and recording shown are those of the English text.
        const int last = column == WordTableModel::English ? int(WordTableModel::Recording) : column;
        emit m_words.dataChanged(m_words.index(row, column), m_words.index(row, last));
    }
    emit wordsTouched(book, unit, row, row);
}

void LibraryEditor::applyInsertWords(int book, int unit, int row, const std::vector<EditorWord> &words)
{
    if (words.empty())
        return;
    auto &list = wordsOf(book, unit);
    const bool shown = m_words.m_book == book && m_words.m_unit == unit;
    if (shown)
        m_words.beginInsertRows({}, row, row + int(words.size()) - 1);
    list.insert(list.begin() + row, words.begin(), words.end());
    if (shown)
        m_words.endInsertRows();
    emit wordsTouched(book, unit, row, row + int(words.size()) - 1);
}

std::vector<EditorWord> LibraryEditor::applyRemoveWords(int book, int unit, int row, int count)
{
    auto &list = wordsOf(book, unit);
    const bool shown = m_words.m_book == book && m_words.m_unit == unit;
    if (shown)
        m_words.beginRemoveRows({}, row, row + count - 1);
    std::vector<EditorWord> removed(list.begin() + row, list.begin() + row + count);
    list.erase(list.begin() + row, list.begin() + row + count);
    if (shown)
        m_words.endRemoveRows();
    const int near = std::min(row, int(list.size()) - 1);
    emit wordsTouched(book, unit, near, near);
    return removed;
}

void LibraryEditor::applyMoveWord(int book, int unit, int from, int to)
{
    auto &list = wordsOf(book, unit);
    const bool shown = m_words.m_book == book && m_words.m_unit == unit;
    if (shown)
        m_words.beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    EditorWord word = std::move(list[std::size_t(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(word));
    if (shown)
        m_words.endMoveRows();
}

void LibraryEditor::applyInsertBook(int row, EditorBook book)
{
    m_tree.beginInsertRows({}, row, row);
    m_document.books.insert(m_document.books.begin() + row, std::move(book));
    m_tree.endInsertRows();
    if (m_words.m_book >= row)
        ++m_words.m_book;
    emit unitTouched(row, -1);
}

EditorBook LibraryEditor::applyRemoveBook(int row)
{
    if (m_words.m_book == row)
        showUnit(-1, -1);
    m_tree.beginRemoveRows({}, row, row);
    EditorBook book = std::move(m_document.books[std::size_t(row)]);
    m_document.books.erase(m_document.books.begin() + row);
    m_tree.endRemoveRows();
    if (m_words.m_book > row)
        --m_words.m_book;
    return book;
}

void LibraryEditor::applyInsertUnit(int book, int row, EditorUnit unit)
{
    auto &units = m_document.books[std::size_t(book)].units;
    m_tree.beginInsertRows(m_tree.bookIndex(book), row, row);
    units.insert(units.begin() + row, std::move(unit));
    m_tree.endInsertRows();
    if (m_words.m_book == book && m_words.m_unit >= row)
        ++m_words.m_unit;
    emit unitTouched(book, row);
}

EditorUnit LibraryEditor::applyRemoveUnit(int book, int row)
{
    if (m_words.m_book == book && m_words.m_unit == row)
        showUnit(-1, -1);
    auto &units = m_document.books[std::size_t(book)].units;
    m_tree.beginRemoveRows(m_tree.bookIndex(book), row, row);
    EditorUnit unit = std::move(units[std::size_t(row)]);
    units.erase(units.begin() + row);
    m_tree.endRemoveRows();
    if (m_words.m_book == book && m_words.m_unit > row)
        --m_words.m_unit;
    return unit;
}

void LibraryEditor::applyRename(int book, int unit, const QString &text)
{
    EditorBook &entry = m_document.books[std::size_t(book)];
    (unit < 0 ? entry.name : entry.units[std::size_t(unit)].caption) = text;
    const QModelIndex at = unit < 0 ? m_tree.bookIndex(book) : m_tree.unitIndex(book, unit);
    emit m_tree.dataChanged(at, at);
    emit unitTouched(book, unit);
}

void LibraryEditor::applyMoveBook(int from, int to)
{
    m_tree.beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    EditorBook book = std::move(m_document.books[std::size_t(from)]);
    m_document.books.erase(m_document.books.begin() + from);
    m_document.books.insert(m_document.books.begin() + to, std::move(book));
    m_tree.endMoveRows();
    m_words.m_book = movedPlace(m_words.m_book, from, to);
    // The start book is the same book wherever it now stands.
    const int start = movedPlace(m_document.settings.lastBook - 1, from, to) + 1;
    if (start != m_document.settings.lastBook) {
        m_document.settings.lastBook = start;
        emit settingsChanged();
    }
    emit unitTouched(to, -1);
}

void LibraryEditor::applyMoveUnit(int fromBook, int from, int toBook, int to)
{
    auto &source = m_document.books[std::size_t(fromBook)].units;
    auto &target = m_document.books[std::size_t(toBook)].units;
    const bool within = fromBook == toBook;
    m_tree.beginMoveRows(m_tree.bookIndex(fromBook), from, from, m_tree.bookIndex(toBook),
                         within && to > from ? to + 1 : to);
    EditorUnit unit = std::move(source[std::size_t(from)]);
    source.erase(source.begin() + from);
    target.insert(target.begin() + to, std::move(unit));
    m_tree.endMoveRows();
    if (within) {
        if (m_words.m_book == fromBook)
            m_words.m_unit = movedPlace(m_words.m_unit, from, to);
    } else if (m_words.m_book == fromBook && m_words.m_unit == from) {
        m_words.m_book = toBook;
        m_words.m_unit = to;
    } else if (m_words.m_book == fromBook && m_words.m_unit > from) {
        --m_words.m_unit;
    } else if (m_words.m_book == toBook && m_words.m_unit >= to) {
        ++m_words.m_unit;
    }
    emit unitTouched(toBook, to);
}

void LibraryEditor::applySettings(const authoring::ContentSettings &settings)
{
    m_document.settings = settings;
    emit settingsChanged();
}

void LibraryEditor::setWordText(int book, int unit, int row, int column, const QString &text)
{
    const EditorWord &word = wordsOf(book, unit)[std::size_t(row)];
    const QString before = column == WordTableModel::English ? word.english : word.chinese;
    push(column == WordTableModel::English ? tr("Edit English") : tr("Edit Chinese"),
         [=, this] { applyText(book, unit, row, column, text); },
         [=, this] { applyText(book, unit, row, column, before); });
}

void LibraryEditor::insertWords(int book, int unit, int row, std::vector<EditorWord> words, const QString &label)
{
    if (words.empty())
        return;
    const int count = int(words.size());
    push(label, [=, this] { applyInsertWords(book, unit, row, words); },
         [=, this] { (void)applyRemoveWords(book, unit, row, count); });
}

void LibraryEditor::removeWords(int book, int unit, std::vector<int> rows, const QString &label)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return;
    const auto &list = wordsOf(book, unit);
    std::vector<EditorWord> removed;
    for (int row : rows)
        removed.push_back(list[std::size_t(row)]);
    push(label,
         [=, this] {
             for (auto it = rows.rbegin(); it != rows.rend(); ++it)
                 (void)applyRemoveWords(book, unit, *it, 1);
         },
         [=, this] {
             for (std::size_t i = 0; i < rows.size(); ++i)
                 applyInsertWords(book, unit, rows[i], {removed[i]});
         });
}

bool LibraryEditor::moveWords(int book, int unit, std::vector<int> rows, int delta)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int size = int(wordsOf(book, unit).size());
    if (rows.empty() || (delta < 0 && rows.front() == 0) || (delta > 0 && rows.back() == size - 1))
        return false;
    const auto step = [this, book, unit](std::vector<int> moved, int by) {
        if (by > 0)
            std::reverse(moved.begin(), moved.end());
        for (int row : moved)
            applyMoveWord(book, unit, row, row + by);
        const auto [low, high] = std::minmax_element(moved.begin(), moved.end());
        emit wordsTouched(book, unit, *low + by, *high + by);
    };
    std::vector<int> after = rows;
    for (int &row : after)
        row += delta;
    push(delta < 0 ? tr("Move words up") : tr("Move words down"), [=] { step(rows, delta); },
         [=] { step(after, -delta); });
    return true;
}

void LibraryEditor::insertBook(int row, const QString &name)
{
    EditorBook book;
    book.name = name;
    book.units.push_back({tr("Unit 1"), {}, {}});
    push(tr("Add book"), [=, this] { applyInsertBook(row, book); }, [=, this] { (void)applyRemoveBook(row); });
}

void LibraryEditor::insertUnit(int book, int row, const QString &caption)
{
    push(tr("Add unit"), [=, this] { applyInsertUnit(book, row, {caption, {}, {}}); },
         [=, this] { (void)applyRemoveUnit(book, row); });
}

void LibraryEditor::removeBook(int book)
{
    const EditorBook removed = m_document.books[std::size_t(book)];
    push(tr("Delete book"), [=, this] { (void)applyRemoveBook(book); },
         [=, this] { applyInsertBook(book, removed); });
}

void LibraryEditor::removeUnit(int book, int unit)
{
    const EditorUnit removed = m_document.books[std::size_t(book)].units[std::size_t(unit)];
    push(tr("Delete unit"), [=, this] { (void)applyRemoveUnit(book, unit); },
         [=, this] { applyInsertUnit(book, unit, removed); });
}

void LibraryEditor::renameBook(int book, const QString &name)
{
    const QString before = m_document.books[std::size_t(book)].name;
    push(tr("Rename book"), [=, this] { applyRename(book, -1, name); },
         [=, this] { applyRename(book, -1, before); });
}

void LibraryEditor::renameUnit(int book, int unit, const QString &caption)
{
    const QString before = m_document.books[std::size_t(book)].units[std::size_t(unit)].caption;
    push(tr("Rename unit"), [=, this] { applyRename(book, unit, caption); },
         [=, this] { applyRename(book, unit, before); });
}

bool LibraryEditor::moveBook(int book, int delta)
{
    return moveBookTo(book, book + delta);
}

bool LibraryEditor::moveBookTo(int book, int to)
{
    const int count = int(m_document.books.size());
    if (book < 0 || book >= count || to < 0 || to >= count || to == book)
        return false;
    push(tr("Move book"), [=, this] { applyMoveBook(book, to); }, [=, this] { applyMoveBook(to, book); });
    return true;
}

bool LibraryEditor::moveUnit(int book, int unit, int delta)
{
    return moveUnitTo(book, unit, book, unit + delta);
}

bool LibraryEditor::moveUnitTo(int book, int unit, int toBook, int to)
{
    const int books = int(m_document.books.size());
    if (book < 0 || book >= books || toBook < 0 || toBook >= books)
        return false;
    const int units = int(m_document.books[std::size_t(book)].units.size());
    // Within its book a unit takes one of the places there are; into another one there is one more.
    const int places = int(m_document.books[std::size_t(toBook)].units.size()) + (toBook == book ? 0 : 1);
    if (unit < 0 || unit >= units || to < 0 || to >= places || (toBook == book && to == unit))
        return false;
    push(tr("Move unit"), [=, this] { applyMoveUnit(book, unit, toBook, to); },
         [=, this] { applyMoveUnit(toBook, to, book, unit); });
    return true;
}

void LibraryEditor::setCaption(const QString &caption)
{
    if (caption == m_document.settings.caption)
        return;
    authoring::ContentSettings after = m_document.settings;
    after.caption = caption;
    pushSettings(tr("Change caption"), after);
}

void LibraryEditor::setStartBook(int book)
{
    if (book == m_document.settings.lastBook)
        return;
    authoring::ContentSettings after = m_document.settings;
    after.lastBook = book;
    pushSettings(tr("Change start book"), after);
}

void LibraryEditor::pushSettings(const QString &label, const authoring::ContentSettings &after)
{
    const authoring::ContentSettings before = m_document.settings;
    push(label, [=, this] { applySettings(after); }, [=, this] { applySettings(before); });
}

void LibraryEditor::applyAll(const std::vector<EditorBook> &books, const authoring::ContentSettings &settings)
{
    m_words.beginResetModel();
    m_tree.beginResetModel();
    m_document.books = books;
    m_words.m_book = -1;
    m_words.m_unit = -1;
    m_tree.endResetModel();
    m_words.endResetModel();
    applySettings(settings);
    if (!books.empty() && !books.front().units.empty())
        emit unitTouched(0, 0);
}

void LibraryEditor::replaceAll(std::vector<EditorBook> books, const authoring::ContentSettings &settings,
                               const QString &label)
{
    const std::vector<EditorBook> before = m_document.books;
    const authoring::ContentSettings settingsBefore = m_document.settings;
    push(label, [=, this] { applyAll(books, settings); }, [=, this] { applyAll(before, settingsBefore); });
}

QString wordsToText(const std::vector<EditorWord> &words)
{
    QString text;
    for (const EditorWord &word : words)
        text += authoring::escapeField(word.english) + u'\t' + authoring::escapeField(word.chinese) + u'\n';
    return text;
}

std::vector<EditorWord> wordsFromText(const QString &text)
{
    std::vector<EditorWord> words;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(u'\t');
        EditorWord word;
        word.english = authoring::unescapeField(fields.value(0));
        word.chinese = authoring::unescapeField(fields.value(1));
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace lexivox::editor
