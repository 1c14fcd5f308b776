#include "editor/WordTableView.h"

#include <QKeyEvent>
#include <QMimeData>

namespace lexivox::editor {

void WordTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const QModelIndex at = currentIndex();
    QTableView::closeEditor(editor, hint);
    // Enter: the text is taken and the next word's same text is current.
    if (hint == QAbstractItemDelegate::SubmitModelCache && at.isValid() && at.row() + 1 < model()->rowCount())
        setCurrentIndex(model()->index(at.row() + 1, at.column()));
}

void WordTableView::commitEditing()
{
    if (state() != EditingState)
        return;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void WordTableView::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && state() != EditingState) {
        const QModelIndex at = currentIndex();
        if (at.isValid() && at.row() + 1 < model()->rowCount())
            setCurrentIndex(model()->index(at.row() + 1, at.column()));
        return;
    }
    QTableView::keyPressEvent(event);
}

// A drop of files or a picture on a word is taken as its media; other drags
// are the view's own.
static bool carriesMedia(const QMimeData *mime)
{
    return mime && (mime->hasImage() || mime->hasUrls());
}

void WordTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (carriesMedia(event->mimeData()) && model() && (model()->flags(model()->index(0, 0)) & Qt::ItemIsEditable))
        event->acceptProposedAction();
    else
        QTableView::dragEnterEvent(event);
}

void WordTableView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!carriesMedia(event->mimeData())) {
        QTableView::dragMoveEvent(event);
        return;
    }
    if (indexAt(event->position().toPoint()).isValid())
        event->acceptProposedAction();
    else
        event->ignore();
}

void WordTableView::dropEvent(QDropEvent *event)
{
    if (!carriesMedia(event->mimeData())) {
        QTableView::dropEvent(event);
        return;
    }
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!at.isValid())
        return;
    event->acceptProposedAction();
    emit mediaDropped(at.row(), event->mimeData());
}

} // namespace lexivox::editor
