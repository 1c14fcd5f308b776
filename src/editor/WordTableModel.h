#pragma once

#include "editor/EditorDocument.h"

#include <QAbstractTableModel>
#include <QSize>

#include <vector>

namespace lexivox::editor {

class LibraryEditor;

// The words of one unit: English and Chinese.
class WordTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        English,
        Chinese,
        Picture,   // the picture as a thumbnail
        Recording, // the recording's length, played by a click
        ColumnCount
    };
    explicit WordTableModel(LibraryEditor &editor);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int book() const { return m_book; }
    int unit() const { return m_unit; }
    // The size the Picture column's thumbnails are decoded at.
    static QSize thumbnailSize() { return {48, 36}; }

private:
    friend class LibraryEditor;
    QVariant mediaData(const EditorWord &word, int column, int role) const;
    const std::vector<EditorWord> *words() const;
    LibraryEditor &m_editor;
    int m_book = -1;
    int m_unit = -1;
};

} // namespace lexivox::editor
