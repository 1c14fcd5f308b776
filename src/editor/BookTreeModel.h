#pragma once

#include <QAbstractItemModel>

#include <utility>

namespace lexivox::editor {

class LibraryEditor;

// Books and their units as a tree: a book's children are its units.
class BookTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit BookTreeModel(LibraryEditor &editor);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Books and units are dragged to another place in the tree: a unit into
    // a book (on it: at its end), a book between books. The drop is one
    // move on the undo stack; the view's own removal after a move finds no
    // rows to remove (removeRows is not offered), so nothing is lost twice.
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    QModelIndex bookIndex(int book) const;
    QModelIndex unitIndex(int book, int unit) const;
    // The book and unit (-1 for a book itself) of an index.
    static std::pair<int, int> place(const QModelIndex &index);

private:
    friend class LibraryEditor;
    // The book and unit a drop at (row, parent) moves `data`'s item to; false when it cannot go there.
    bool dropPlace(const QMimeData *data, int row, const QModelIndex &parent, std::pair<int, int> *from,
                   std::pair<int, int> *to) const;
    LibraryEditor &m_editor;
};

} // namespace lexivox::editor
