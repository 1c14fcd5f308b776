#pragma once

#include <QTableView>

class QMimeData;

namespace lexivox::editor {

// The word table: Enter commits an edit and moves down; the window's word
// actions (Insert, Delete, Alt+Up/Down, copy and paste) act on it.
class WordTableView : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;
    // Takes the text being typed in a cell, if any, as Enter would.
    void commitEditing();

signals:
    // Files or a picture dropped on the word at `row`.
    void mediaDropped(int row, const QMimeData *mime);

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace lexivox::editor
