#include "editor/EditorWindow.h"
#include "editor/MediaPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QTreeView>

#include <set>

namespace lexivox::editor {

// The menus, the tool bar and the edits their actions make on the words and
// the book tree.

void EditorWindow::buildActions()
{
    const auto make = [this](const QString &text, const QList<QKeySequence> &keys, auto slot,
                             QWidget *owner = nullptr) {
        auto *action = new QAction(text, this);
        action->setShortcuts(keys);
        if (owner) {
            action->setShortcutContext(Qt::WidgetShortcut);
            owner->addAction(action);
        } else {
            addAction(action);
        }
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->addAction(make(tr("&New library"), {QKeySequence::New}, [this] { newLibrary(); }));
    file->addAction(make(tr("&Open library or source folder…"), {QKeySequence::Open}, [this] { openFolderDialog(); }));
    QAction *import = make(tr("&Import word list…"), {}, [this] { importDialog(); });
    file->addAction(import);
    file->addSeparator();
    file->addAction(make(tr("&Save"), {QKeySequence::Save}, [this] { saveDocument(); }));
    file->addAction(make(tr("Save as &library…"), {}, [this] { chooseAndSave(true); }));
    file->addAction(make(tr("Save as s&ource folder…"), {}, [this] { chooseAndSave(false); }));
    file->addSeparator();
    QAction *tryIt = make(tr("&Try in Lexivox"), {QKeySequence(Qt::Key_F5)}, [this] { tryInLexivox(); });
    tryIt->setObjectName(QStringLiteral("tryInLexivox"));
    tryIt->setToolTip(tr("Opens the learner's window on the library as it stands, unsaved edits included, "
                         "without saving it"));
    file->addAction(tryIt);
    file->addSeparator();
    file->addAction(make(tr("&Quit"), {QKeySequence::Quit}, [this] { close(); }));

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    m_undo = make(tr("&Undo"), {QKeySequence::Undo}, [this] { m_editor->undoStack().undo(); });
    m_redo = make(tr("&Redo"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                  [this] { m_editor->undoStack().redo(); });
    edit->addAction(m_undo);
    edit->addAction(m_redo);
    edit->addSeparator();
    QAction *cut = make(tr("Cu&t"), {QKeySequence::Cut}, [this] { copyWords(true); }, m_table);
    QAction *copy = make(tr("&Copy"), {QKeySequence::Copy}, [this] { copyWords(false); }, m_table);
    QAction *paste = make(tr("&Paste"), {QKeySequence::Paste}, [this] { pasteWords(); }, m_table);
    edit->addActions({cut, copy, paste});
    edit->addSeparator();
    QAction *insert = make(tr("&Insert word"),
                           {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_Return),
                            QKeySequence(Qt::CTRL | Qt::Key_Enter)},
                           [this] { insertWord(); }, m_table);
    QAction *remove = make(tr("&Delete words"), {QKeySequence::Delete}, [this] { removeSelectedWords(); }, m_table);
    QAction *up = make(tr("Move words u&p"), {QKeySequence(Qt::ALT | Qt::Key_Up)}, [this] { moveSelectedWords(-1); },
                       m_table);
    QAction *down = make(tr("Move words do&wn"), {QKeySequence(Qt::ALT | Qt::Key_Down)},
                         [this] { moveSelectedWords(1); }, m_table);
    edit->addActions({insert, remove, up, down});

    QMenu *books = menuBar()->addMenu(tr("&Books"));
    QAction *addBookAction = make(tr("Add &book"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)},
                                  [this] { addBook(); });
    QAction *addUnitAction = make(tr("Add &unit"), {QKeySequence(Qt::Key_Insert)}, [this] { addUnit(); }, m_tree);
    QAction *rename = make(tr("&Rename"), {QKeySequence(Qt::Key_F2)}, [this] { renameNode(); }, m_tree);
    QAction *removeNodeAction = make(tr("&Delete"), {QKeySequence::Delete}, [this] { removeNode(); }, m_tree);
    QAction *nodeUp = make(tr("Move u&p"), {QKeySequence(Qt::ALT | Qt::Key_Up)}, [this] { moveNode(-1); }, m_tree);
    QAction *nodeDown = make(tr("Move do&wn"), {QKeySequence(Qt::ALT | Qt::Key_Down)}, [this] { moveNode(1); },
                             m_tree);
    books->addActions({addBookAction, addUnitAction, rename, removeNodeAction, nodeUp, nodeDown});

    QToolBar *bar = addToolBar(tr("Books"));
    bar->setObjectName(QStringLiteral("books"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions({addBookAction, addUnitAction, rename, removeNodeAction, nodeUp, nodeDown});
    bar->addSeparator();
    bar->addActions({insert, remove, up, down});

    m_editing = {import, cut, paste, insert, remove, up, down, addBookAction, addUnitAction, rename, removeNodeAction,
                 nodeUp, nodeDown};
}

std::vector<int> EditorWindow::selectedRows() const
{
    std::set<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.empty() && m_table->currentIndex().isValid())
        rows.insert(m_table->currentIndex().row());
    return {rows.begin(), rows.end()};
}

void EditorWindow::insertWord()
{
    WordTableModel &words = m_editor->words();
    if (words.book() < 0 || m_editor->readOnly())
        return;
    const QModelIndex at = m_table->currentIndex();
    const int row = at.isValid() ? at.row() + 1 : words.rowCount();
    m_editor->insertWords(words.book(), words.unit(), row, {EditorWord{}}, tr("Insert word"));
    const QModelIndex english = words.index(row, WordTableModel::English);
    m_table->setCurrentIndex(english);
    m_table->edit(english);
}

void EditorWindow::removeSelectedWords()
{
    WordTableModel &words = m_editor->words();
    if (words.book() < 0)
        return;
    const std::vector<int> rows = selectedRows();
    if (!rows.empty())
        m_editor->removeWords(words.book(), words.unit(), rows, tr("Delete words"));
}

void EditorWindow::moveSelectedWords(int delta)
{
    WordTableModel &words = m_editor->words();
    if (words.book() < 0)
        return;
    const std::vector<int> rows = selectedRows();
    const int column = m_table->currentIndex().isValid() ? m_table->currentIndex().column() : 0;
    if (!m_editor->moveWords(words.book(), words.unit(), rows, delta))
        return;
    QItemSelection moved;
    for (int row : rows)
        moved.select(words.index(row + delta, 0), words.index(row + delta, 1));
    m_table->selectionModel()->setCurrentIndex(words.index(rows.front() + delta, column),
                                               QItemSelectionModel::NoUpdate);
    m_table->selectionModel()->select(moved, QItemSelectionModel::ClearAndSelect);
}

void EditorWindow::copyWords(bool cut)
{
    WordTableModel &words = m_editor->words();
    if (words.book() < 0)
        return;
    const std::vector<int> rows = selectedRows();
    const auto &list = m_editor->document().books[std::size_t(words.book())].units[std::size_t(words.unit())].words;
    std::vector<EditorWord> chosen;
    for (int row : rows)
        chosen.push_back({list[std::size_t(row)].english, list[std::size_t(row)].chinese, -1});
    QApplication::clipboard()->setText(wordsToText(chosen));
    if (cut && !m_editor->readOnly())
        m_editor->removeWords(words.book(), words.unit(), rows, tr("Cut words"));
}

void EditorWindow::pasteWords()
{
    WordTableModel &words = m_editor->words();
    if (words.book() < 0)
        return;
    // A copied picture (or media file) is the current word's.
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    const QModelIndex current = m_table->currentIndex();
    if (mime && current.isValid() && (mime->hasImage() || mime->hasUrls()) &&
        m_media->setFromMime(words.index(current.row(), WordTableModel::English).data().toString(), mime))
        return;
    std::vector<EditorWord> pasted = wordsFromText(QApplication::clipboard()->text());
    if (pasted.empty())
        return;
    const QModelIndex at = m_table->currentIndex();
    const int row = at.isValid() ? at.row() + 1 : words.rowCount();
    m_editor->insertWords(words.book(), words.unit(), row, std::move(pasted), tr("Paste words"));
}

void EditorWindow::addBook()
{
    const auto [book, unit] = BookTreeModel::place(m_tree->currentIndex());
    const int row = book >= 0 ? book + 1 : int(m_editor->document().books.size());
    m_editor->insertBook(row, tr("Book %1").arg(m_editor->document().books.size() + 1));
    m_tree->setCurrentIndex(m_editor->tree().bookIndex(row));
    m_tree->setFocus();
    m_tree->edit(m_tree->currentIndex());
}

void EditorWindow::addUnit()
{
    const auto [book, unit] = BookTreeModel::place(m_tree->currentIndex());
    if (book < 0)
        return;
    const int row = unit >= 0 ? unit + 1 : int(m_editor->document().books[std::size_t(book)].units.size());
    m_editor->insertUnit(book, row,
                         tr("Unit %1").arg(m_editor->document().books[std::size_t(book)].units.size() + 1));
    m_tree->setCurrentIndex(m_editor->tree().unitIndex(book, row));
    m_tree->setFocus();
    m_tree->edit(m_tree->currentIndex());
}

void EditorWindow::renameNode()
{
    if (m_tree->currentIndex().isValid())
        m_tree->edit(m_tree->currentIndex());
}

void EditorWindow::removeNode()
{
    const auto [book, unit] = BookTreeModel::place(m_tree->currentIndex());
    if (book < 0)
        return;
    if (unit >= 0)
        m_editor->removeUnit(book, unit);
    else
        m_editor->removeBook(book);
}

void EditorWindow::moveNode(int delta)
{
    const auto [book, unit] = BookTreeModel::place(m_tree->currentIndex());
    if (book < 0)
        return;
    if (unit >= 0) {
        if (m_editor->moveUnit(book, unit, delta))
            m_tree->setCurrentIndex(m_editor->tree().unitIndex(book, unit + delta));
    } else if (m_editor->moveBook(book, delta)) {
        m_tree->setCurrentIndex(m_editor->tree().bookIndex(book + delta));
    }
}

} // namespace lexivox::editor
