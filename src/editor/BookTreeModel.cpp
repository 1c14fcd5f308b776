#include "editor/BookTreeModel.h"

#include "editor/LibraryEditor.h"

#include <QCoreApplication>
#include <QMimeData>

namespace lexivox::editor {

namespace {

constexpr quintptr kBookLevel = 0;

// What a drag in the book tree carries: which editor and which book or unit.
const QString kPlaceMimeType = QStringLiteral("application/x-lexivox-editor-place");

} // namespace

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

} // namespace lexivox::editor
