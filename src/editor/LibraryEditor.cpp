#include "editor/LibraryEditor.h"

#include "authoring/FieldEscapes.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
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

constexpr quintptr kBookLevel = 0;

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

// What a drag in the book tree carries: which editor and which book or unit.
const QString kPlaceMimeType = QStringLiteral("application/x-lexivox-editor-place");

} // namespace

// ---- BookTreeModel

BookTreeModel::BookTreeModel(LibraryEditor &editor) : m_editor(editor) {}

QModelIndex BookTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const auto &books = m_editor.m_document.books;
    if (!parent.isValid())
        return std::size_t(row) < books.size() ? createIndex(row, 0, kBookLevel) : QModelIndex();
    if (parent.internalId() != kBookLevel || std::size_t(parent.row()) >= books.size())
        return {};
    if (std::size_t(row) >= books[std::size_t(parent.row())].units.size())
        return {};
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex BookTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kBookLevel)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kBookLevel);
}

int BookTreeModel::rowCount(const QModelIndex &parent) const
{
    const auto &books = m_editor.m_document.books;
    if (!parent.isValid())
        return int(books.size());
    if (parent.column() != 0 || parent.internalId() != kBookLevel)
        return 0;
    return int(books[std::size_t(parent.row())].units.size());
}

int BookTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

std::pair<int, int> BookTreeModel::place(const QModelIndex &index)
{
    if (!index.isValid())
        return {-1, -1};
    if (index.internalId() == kBookLevel)
        return {index.row(), -1};
    return {int(index.internalId() - 1), index.row()};
}

QVariant BookTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return {};
    const auto [book, unit] = place(index);
    const EditorBook &entry = m_editor.m_document.books[std::size_t(book)];
    if (unit < 0)
        return entry.name;
    const EditorUnit &unitEntry = entry.units[std::size_t(unit)];
    if (role == Qt::ToolTipRole)
        return tr("%n words", nullptr, int(unitEntry.words.size()));
    return unitEntry.caption;
}

bool BookTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_editor.readOnly())
        return false;
    const auto [book, unit] = place(index);
    const QString text = value.toString();
    if (text == data(index, Qt::EditRole).toString())
        return true;
    if (unit < 0)
        m_editor.renameBook(book, text);
    else
        m_editor.renameUnit(book, unit, text);
    return true;
}

Qt::ItemFlags BookTreeModel::flags(const QModelIndex &index) const
{
    const bool editable = !m_editor.readOnly();
    if (!index.isValid())
        return editable ? Qt::ItemIsDropEnabled : Qt::NoItemFlags; // books dropped between books
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    if (index.internalId() != kBookLevel)
        flags |= Qt::ItemNeverHasChildren;
    else if (editable)
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

QStringList BookTreeModel::mimeTypes() const
{
    return {kPlaceMimeType};
}

QMimeData *BookTreeModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty() || !indexes.front().isValid())
        return nullptr;
    const auto [book, unit] = place(indexes.front());
    auto *data = new QMimeData;
    // Known by this editor only: a drop in another window or program carries nothing there.
    data->setData(kPlaceMimeType, QStringLiteral("%1 %2 %3 %4")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(quintptr(this))
                                      .arg(book)
                                      .arg(unit)
                                      .toLatin1());
    return data;
}

bool BookTreeModel::dropPlace(const QMimeData *data, int row, const QModelIndex &parent, std::pair<int, int> *from,
                              std::pair<int, int> *to) const
{
    if (!data || m_editor.readOnly())
        return false;
    const QList<QByteArray> fields = data->data(kPlaceMimeType).split(' ');
    if (fields.size() != 4 || fields[0].toLongLong() != QCoreApplication::applicationPid() ||
        fields[1].toULongLong() != quintptr(this))
        return false;
    const int book = fields[2].toInt();
    const int unit = fields[3].toInt();
    const auto &books = m_editor.m_document.books;
    if (book < 0 || std::size_t(book) >= books.size() || unit < -1 ||
        (unit >= 0 && std::size_t(unit) >= books[std::size_t(book)].units.size()))
        return false;
    *from = {book, unit};
    // `row` is a place between the rows as they stand, -1 for the end (a drop on the parent itself).
    if (unit < 0) {
        if (parent.isValid())
            return false;
        const int count = int(books.size());
        const int at = row < 0 || row > count ? count : row;
        *to = {at > book ? at - 1 : at, -1};
        return to->first != book;
    }
    if (!parent.isValid() || parent.internalId() != kBookLevel)
        return false;
    const int toBook = parent.row();
    const int count = int(books[std::size_t(toBook)].units.size());
    const int at = row < 0 || row > count ? count : row;
    *to = {toBook, toBook == book && at > unit ? at - 1 : at};
    return *to != *from;
}

bool BookTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                    const QModelIndex &parent) const
{
    std::pair<int, int> from;
    std::pair<int, int> to;
    return action == Qt::MoveAction && dropPlace(data, row, parent, &from, &to);
}

bool BookTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                 const QModelIndex &parent)
{
    std::pair<int, int> from;
    std::pair<int, int> to;
    if (action != Qt::MoveAction || !dropPlace(data, row, parent, &from, &to))
        return false;
    if (from.second < 0)
        return m_editor.moveBookTo(from.first, to.first);
    return m_editor.moveUnitTo(from.first, from.second, to.first, to.second);
}

QModelIndex BookTreeModel::bookIndex(int book) const
{
    return index(book, 0);
}

QModelIndex BookTreeModel::unitIndex(int book, int unit) const
{
    return index(unit, 0, bookIndex(book));
}

// ---- WordTableModel

WordTableModel::WordTableModel(LibraryEditor &editor) : m_editor(editor) {}

const std::vector<EditorWord> *WordTableModel::words() const
{
    const auto &books = m_editor.m_document.books;
    if (m_book < 0 || std::size_t(m_book) >= books.size())
        return nullptr;
    const auto &units = books[std::size_t(m_book)].units;
    if (m_unit < 0 || std::size_t(m_unit) >= units.size())
        return nullptr;
    return &units[std::size_t(m_unit)].words;
}

int WordTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const auto *list = words();
    return list ? int(list->size()) : 0;
}

int WordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WordTableModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && index.column() >= Picture) {
        const auto *list = words();
        if (!list || std::size_t(index.row()) >= list->size())
            return {};
        return mediaData((*list)[std::size_t(index.row())], index.column(), role);
    }
    if (index.isValid() && m_editor.m_marks &&
        (role == Qt::BackgroundRole || role == Qt::DecorationRole || role == Qt::ToolTipRole))
        return m_editor.m_marks(m_book, m_unit, index.row(), index.column(), role);
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const auto *list = words();
    if (!list || std::size_t(index.row()) >= list->size())
        return {};
    const EditorWord &word = (*list)[std::size_t(index.row())];
    return index.column() == English ? word.english : word.chinese;
}

// A small green triangle: the recording plays when its cell is clicked.
static QIcon playIcon()
{
    static const QIcon icon = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2e, 0x8b, 0x57));
        painter.drawPolygon(QPolygonF({QPointF(3, 2), QPointF(14, 8), QPointF(3, 14)}));
        return QIcon(pixmap);
    }();
    return icon;
}

QVariant WordTableModel::mediaData(const EditorWord &word, int column, int role) const
{
    if (!canHaveMedia(word.english))
        return {};
    const QString key = mediaKey(word.english);
    MediaPreviews &previews = m_editor.m_previews;
    if (column == Picture) {
        if (role == Qt::DecorationRole) {
            const QImage image =
                previews.picture(key, thumbnailSize(), m_editor.mediaLoader(MediaKind::Picture, word.english));
            return image.isNull() ? QVariant() : QVariant(image);
        }
        if (role == Qt::ToolTipRole)
            return tr("Drop a picture on the word, paste one, or choose one in the preview");
        return {};
    }
    const std::optional<double> seconds =
        previews.seconds(key, m_editor.mediaLoader(MediaKind::Recording, word.english));
    const bool has = seconds && *seconds >= 0;
    if (role == Qt::DisplayRole)
        return !seconds ? QStringLiteral("…") : has ? tr("%1 s").arg(QLocale().toString(*seconds, 'f', 1)) : QString();
    if (role == Qt::DecorationRole && has)
        return playIcon();
    if (role == Qt::ToolTipRole)
        return has ? tr("Click to play the recording") : tr("No recording: drop one, record or speak it");
    return {};
}

QVariant WordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case English:
        return tr("English");
    case Chinese:
        return tr("Chinese");
    case Picture:
        return tr("Picture");
    default:
        return tr("Recording");
    }
}

bool WordTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_editor.readOnly() || !words() || index.column() >= Picture)
        return false;
    if (value.toString() != data(index, Qt::EditRole).toString())
        m_editor.setWordText(m_book, m_unit, index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags WordTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!m_editor.readOnly() && index.column() < Picture)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// ---- LibraryEditor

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
        const QModelIndex at = m_words.index(row, column);
        emit m_words.dataChanged(at, at);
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
    const authoring::ContentSettings before = m_document.settings;
    authoring::ContentSettings after = before;
    after.caption = caption;
    push(tr("Change caption"), [=, this] { applySettings(after); }, [=, this] { applySettings(before); });
}

void LibraryEditor::setStartBook(int book)
{
    if (book == m_document.settings.lastBook)
        return;
    const authoring::ContentSettings before = m_document.settings;
    authoring::ContentSettings after = before;
    after.lastBook = book;
    push(tr("Change start book"), [=, this] { applySettings(after); }, [=, this] { applySettings(before); });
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
