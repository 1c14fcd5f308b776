#include "editor/EditorWindow.h"
#include "editor/MediaPanel.h"
#include "editor/LearnerPreview.h"
#include "editor/LiveChecks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QListWidget>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <set>

namespace lexivox::editor {

// ---- WordTableView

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

// ---- EditorWindow

EditorWindow::EditorWindow(EditorDocument document, QWidget *parent) : QMainWindow(parent)
{
    m_editor = std::make_unique<LibraryEditor>(std::move(document));
    buildLayout();
    buildActions();
    m_autosave.setSingleShot(true);
    m_autosave.setInterval(2000);
    connect(&m_autosave, &QTimer::timeout, this, [this] { keepEdits(); });
    setDocument(std::move(m_editor->document()));
    resize(1120, 640);
}

EditorWindow::~EditorWindow()
{
    // The views let go of the models before the editor holding them goes,
    // and the undo stack's last signals (it clears itself) reach no one.
    m_table->setModel(nullptr);
    m_tree->setModel(nullptr);
    m_editor->undoStack().disconnect(this);
    m_editor->disconnect(this);
    // The fields still have their signals while the window's widgets go (the
    // caption's editing ends as it loses the focus): none reaches the editor.
    m_caption->disconnect(this);
    m_startBook->disconnect(this);
    m_findings->disconnect(this);
    m_checks.reset();
    m_editor.reset();
}

void EditorWindow::buildLayout()
{
    QWidget *left = buildLibraryPane();
    QWidget *right = buildWordsPane();
    auto *splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({280, 620});
    setCentralWidget(splitter);
    buildDocks();

    m_table->setAcceptDrops(true);
    m_table->setDropIndicatorShown(false);
    connect(m_table, &WordTableView::mediaDropped, this, [this](int row, const QMimeData *mime) {
        const QModelIndex at = m_editor->words().index(row, WordTableModel::English);
        m_table->setCurrentIndex(at);
        m_media->setFromMime(at.data().toString(), mime);
    });
    // A click on a word's recording plays it.
    connect(m_table, &QAbstractItemView::clicked, this, [this](const QModelIndex &at) {
        if (at.column() == WordTableModel::Recording)
            m_media->play(m_editor->words().index(at.row(), WordTableModel::English).data().toString());
    });

    connect(m_caption, &QLineEdit::editingFinished, this, [this] { m_editor->setCaption(m_caption->text()); });
    connect(m_startBook, &QComboBox::activated, this, [this](int index) { m_editor->setStartBook(index + 1); });
}

QWidget *EditorWindow::buildLibraryPane()
{
    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    auto *form = new QFormLayout;
    m_caption = new QLineEdit;
    m_startBook = new QComboBox;
    form->addRow(tr("&Caption:"), m_caption);
    form->addRow(tr("&Start book:"), m_startBook);
    leftLayout->addLayout(form);
    m_tree = new QTreeView;
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    m_tree->setDefaultDropAction(Qt::MoveAction);
    m_tree->setDropIndicatorShown(true);
    leftLayout->addWidget(m_tree, 1);
    return left;
}

QWidget *EditorWindow::buildWordsPane()
{
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    m_banner = new QLabel;
    m_banner->setObjectName(QStringLiteral("readOnlyBanner"));
    m_banner->setWordWrap(true);
    m_banner->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_banner->setStyleSheet(QStringLiteral("QLabel { background: #fff3c4; padding: 6px; }"));
    m_banner->hide();
    rightLayout->addWidget(m_banner);
    m_table = new WordTableView;
    m_table->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                             QAbstractItemView::DoubleClicked);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Rows tall enough for the pictures' thumbnails.
    m_table->verticalHeader()->setDefaultSectionSize(
        std::max(m_table->fontMetrics().height() + 10, WordTableModel::thumbnailSize().height() + 4));
    rightLayout->addWidget(m_table, 1);
    return right;
}

void EditorWindow::buildDocks()
{
    m_findings = new QListWidget;
    m_findings->setWordWrap(true);
    m_findingsDock = new QDockWidget(tr("Findings"), this);
    m_findingsDock->setObjectName(QStringLiteral("findings"));
    m_findingsDock->setWidget(m_findings);
    addDockWidget(Qt::BottomDockWidgetArea, m_findingsDock);
    m_findingsDock->hide();
    connect(m_findings, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { goToFinding(item); });
    connect(m_findings, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { goToFinding(item); });

    m_media = new MediaPanel;
    auto *mediaDock = new QDockWidget(tr("Picture and recording"), this);
    mediaDock->setObjectName(QStringLiteral("media"));
    mediaDock->setWidget(m_media);
    addDockWidget(Qt::RightDockWidgetArea, mediaDock);
    // Below it, the current word's texts as the learner's window draws them.
    m_preview = new LearnerPreview;
    auto *previewDock = new QDockWidget(tr("In the learner's window"), this);
    previewDock->setObjectName(QStringLiteral("learnerView"));
    previewDock->setWidget(m_preview);
    addDockWidget(Qt::RightDockWidgetArea, previewDock);
    connect(m_media, &MediaPanel::message, this, [this](const QString &text) { statusBar()->showMessage(text, 8000); });
}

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

void EditorWindow::setDocument(EditorDocument document)
{
    dropKeptEdits();
    m_claim.reset();
    if (!document.readOnly) {
        auto claim = std::make_unique<EditClaim>(document);
        if (claim->outcome() == EditClaim::Outcome::HeldElsewhere && document.kind != DocumentKind::New) {
            // Two editors saving one folder would each write over the other's work.
            document.readOnly = true;
            document.readOnlyReason =
                tr("Another Lexivox Editor window is editing this folder; close it there to edit it here.");
        } else {
            m_claim = std::move(claim);
        }
    }
    m_table->setModel(nullptr);
    m_tree->setModel(nullptr);
    m_editor->undoStack().disconnect(this);
    m_editor->disconnect(this);
    m_checks.reset();
    m_editor = std::make_unique<LibraryEditor>(std::move(document));
    m_checks = std::make_unique<LiveChecks>(*m_editor);
    m_checks->setReadingFindings(m_editor->document().report);
    connect(m_checks.get(), &LiveChecks::changed, this, [this] { showFindings(); });
    m_editor->setWordMarks([this](int book, int unit, int row, int column, int role) {
        return wordMark(book, unit, row, column, role);
    });
    m_tree->setModel(&m_editor->tree());
    m_table->setModel(&m_editor->words());
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showCurrentWord(); });
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setSectionResizeMode(WordTableModel::Picture, QHeaderView::Fixed);
    columns->resizeSection(WordTableModel::Picture, WordTableModel::thumbnailSize().width() + 16);
    // Wide enough for a play button and "88.8 s". Not sized to its contents:
    // that asks up to a thousand rows for their recordings' lengths at every
    // change of one, and each answer is a change again.
    columns->setSectionResizeMode(WordTableModel::Recording, QHeaderView::Fixed);
    columns->resizeSection(WordTableModel::Recording,
                           m_table->fontMetrics().horizontalAdvance(tr("%1 s").arg(QLocale().toString(88.8, 'f', 1))) +
                               16 + 3 * m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16);
    m_tree->expandAll();
    m_media->setEditor(m_editor.get());
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &at) {
        WordTableModel &words = m_editor->words();
        m_media->showWord(words.book(), words.unit(), at.isValid() ? at.row() : -1);
    });
    connect(&m_editor->words(), &QAbstractItemModel::modelReset, this, [this] {
        m_media->showWord(m_editor->words().book(), m_editor->words().unit(), -1);
    });
    connectEditor();

    const EditorDocument &doc = m_editor->document();
    const bool readOnly = doc.readOnly;
    for (QAction *action : std::as_const(m_editing))
        action->setEnabled(!readOnly);
    m_caption->setReadOnly(readOnly);
    m_startBook->setEnabled(!readOnly);
    m_banner->setVisible(readOnly);
    if (readOnly)
        m_banner->setText(tr("This library opens read-only: %1 You can still save it elsewhere with "
                             "Save as library or Save as source folder.")
                              .arg(doc.readOnlyReason));
    updateSettingsFields();
    updateTitle();
    const authoring::CheckReport &report = doc.report;
    showFindings();
    statusBar()->showMessage(report.findings().empty()
                                 ? tr("%n words", nullptr, doc.wordTotal())
                                 : tr("%n words; reading found %1", nullptr, doc.wordTotal()).arg(report.summary()));

    // The first word of the first unit has the keyboard focus.
    if (!doc.books.empty() && !doc.books.front().units.empty())
        selectUnit(0, 0);
    m_table->setFocus();
    if (m_editor->words().rowCount() > 0)
        m_table->setCurrentIndex(m_editor->words().index(0, 0));
    // Edits an earlier run kept and never saved are offered once the window is up.
    if (!readOnly)
        QTimer::singleShot(0, this, [this] { offerKeptEdits(); });
}

void EditorWindow::showFindings()
{
    const std::vector<LiveChecks::Line> lines = m_checks->linesSoFar();
    const bool wasEmpty = m_findings->count() == 0;
    const int current = m_findings->currentRow();
    m_findings->setUpdatesEnabled(false);
    m_findings->clear();
    for (const LiveChecks::Line &line : lines) {
        auto *item = new QListWidgetItem(line.text, m_findings);
        const QStyle::StandardPixmap icon = line.level == authoring::Level::Error     ? QStyle::SP_MessageBoxCritical
                                            : line.level == authoring::Level::Warning ? QStyle::SP_MessageBoxWarning
                                                                                      : QStyle::SP_MessageBoxInformation;
        item->setIcon(style()->standardIcon(icon));
        item->setData(Qt::UserRole, QVariantList{line.target.book, line.target.unit, line.target.row});
    }
    if (current >= 0 && current < m_findings->count())
        m_findings->setCurrentRow(current, QItemSelectionModel::NoUpdate);
    m_findings->setUpdatesEnabled(true);
    if (lines.empty())
        m_findingsDock->hide();
    else if (wasEmpty)
        m_findingsDock->show();
    m_findingsDock->setWindowTitle(lines.empty() || !m_checks->ready()
                                       ? tr("Findings")
                                       : tr("Findings: %1").arg(m_checks->report().summary()));
    showCurrentWord();
    // The marks of the words shown.
    WordTableModel &words = m_editor->words();
    if (words.rowCount() > 0)
        emit words.dataChanged(words.index(0, 0), words.index(words.rowCount() - 1, WordTableModel::Chinese),
                               {Qt::BackgroundRole, Qt::DecorationRole, Qt::ToolTipRole});
}

void EditorWindow::showCurrentWord()
{
    const QModelIndex at = m_table->currentIndex();
    WordTableModel &words = m_editor->words();
    m_preview->setWord(at.isValid() ? words.index(at.row(), WordTableModel::English).data().toString() : QString(),
                       at.isValid() ? words.index(at.row(), WordTableModel::Chinese).data().toString() : QString());
}

void EditorWindow::goToFinding(const QListWidgetItem *item)
{
    const QVariantList target = item->data(Qt::UserRole).toList();
    if (target.size() != 3)
        return;
    const int book = target[0].toInt();
    const int unit = target[1].toInt();
    const int row = target[2].toInt();
    if (book < 0 || std::size_t(book) >= m_editor->document().books.size())
        return;
    if (unit < 0) {
        m_tree->setCurrentIndex(m_editor->tree().bookIndex(book));
        m_tree->setFocus();
        return;
    }
    selectUnit(book, unit);
    if (row < 0) {
        m_tree->setFocus();
        return;
    }
    const QModelIndex at = m_editor->words().index(row, WordTableModel::English);
    if (!at.isValid())
        return;
    m_table->setCurrentIndex(at);
    m_table->scrollTo(at);
    m_table->setFocus();
}

QVariant EditorWindow::wordMark(int book, int unit, int row, int column, int role) const
{
    if (!m_checks || !m_checks->ready() || (column != WordTableModel::English && column != WordTableModel::Chinese))
        return {};
    const TextFit fit = m_checks->fitOf(book, unit, row, column);
    if (fit == TextFit::Fits)
        return {};
    switch (role) {
    case Qt::BackgroundRole:
        // Red: the learner's window cuts the text off; yellow: it only just fits.
        return fit == TextFit::Cut ? QColor(0xf8, 0xc8, 0xc8) : QColor(0xfb, 0xee, 0xb8);
    case Qt::DecorationRole:
        return fit == TextFit::Cut ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QVariant();
    case Qt::ToolTipRole:
        return m_checks->fitMessages(book, unit, row, column).join(u'\n');
    default:
        break;
    }
    return {};
}

void EditorWindow::keepEdits()
{
    if (m_editor->undoStack().isClean())
        return;
    if (!m_claim)
        return;
    const QString path = m_claim->keptEditsPath();
    if (writeAutosave(path, m_editor->document()))
        m_kept = path;
}

void EditorWindow::dropKeptEdits()
{
    m_autosave.stop();
    if (!m_kept.isEmpty())
        QFile::remove(m_kept);
    m_kept.clear();
}

void EditorWindow::offerKeptEdits()
{
    if (!m_claim)
        return;
    const QString path = m_claim->keptEditsPath();
    std::optional<KeptEdits> kept = readAutosave(path, m_editor->document());
    if (!kept)
        return;
    QMessageBox box(QMessageBox::Question, tr("Lexivox Editor"),
                    tr("Edits of this library from %1 were never saved: the editor ended before. Restore them?")
                        .arg(QLocale().toString(kept->written, QLocale::ShortFormat)),
                    QMessageBox::Yes | QMessageBox::Discard, this);
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() == QMessageBox::Yes) {
        // The words and the media they had, as one edit.
        m_editor->undoStack().beginMacro(tr("Restore unsaved edits"));
        m_editor->replaceAll(std::move(kept->books), kept->settings, tr("Restore unsaved edits"));
        for (MediaKind kind : {MediaKind::Picture, MediaKind::Recording}) {
            for (const auto &[key, edit] : kept->media.of(kind))
                m_editor->setMedia(kind, edit.english, edit.file, tr("Restore unsaved edits"));
        }
        m_editor->undoStack().endMacro();
        m_kept = path;
    } else {
        QFile::remove(path);
    }
}

void EditorWindow::connectEditor()
{
    LibraryEditor *editor = m_editor.get();
    QUndoStack &stack = editor->undoStack();
    m_undo->setEnabled(false);
    m_redo->setEnabled(false);
    connect(&stack, &QUndoStack::canUndoChanged, m_undo, &QAction::setEnabled);
    connect(&stack, &QUndoStack::canRedoChanged, m_redo, &QAction::setEnabled);
    connect(&stack, &QUndoStack::cleanChanged, this, [this] { updateTitle(); });
    connect(&stack, &QUndoStack::indexChanged, this, [this] {
        if (m_editor->undoStack().isClean())
            dropKeptEdits();
        else
            m_autosave.start();
    });
    connect(editor, &LibraryEditor::settingsChanged, this, [this] {
        updateSettingsFields();
        updateTitle();
    });
    connect(editor, &LibraryEditor::unitTouched, this, [this](int book, int unit) {
        updateSettingsFields();
        if (unit >= 0)
            selectUnit(book, unit);
        else
            m_tree->setCurrentIndex(m_editor->tree().bookIndex(book));
    });
    connect(editor, &LibraryEditor::wordsTouched, this, [this](int book, int unit, int first, int last) {
        WordTableModel &words = m_editor->words();
        if (words.book() != book || words.unit() != unit)
            selectUnit(book, unit);
        if (first < 0 || first >= words.rowCount())
            return;
        last = std::min(last, words.rowCount() - 1);
        m_table->setCurrentIndex(words.index(first, m_table->currentIndex().isValid()
                                                        ? m_table->currentIndex().column()
                                                        : 0));
        if (last > first)
            m_table->selectionModel()->select(QItemSelection(words.index(first, 0), words.index(last, 1)),
                                              QItemSelectionModel::ClearAndSelect);
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showTreeSelection(); });
    connect(&editor->tree(), &QAbstractItemModel::rowsInserted, m_tree, [this] { m_tree->expandAll(); });
}

void EditorWindow::showTreeSelection()
{
    const auto [book, unit] = BookTreeModel::place(m_tree->currentIndex());
    if (unit >= 0)
        m_editor->showUnit(book, unit);
    else if (book >= 0 && !m_editor->document().books[std::size_t(book)].units.empty())
        m_editor->showUnit(book, 0);
    else
        m_editor->showUnit(-1, -1);
}

void EditorWindow::selectUnit(int book, int unit)
{
    const QModelIndex at = m_editor->tree().unitIndex(book, unit);
    if (at.isValid())
        m_tree->setCurrentIndex(at);
    m_editor->showUnit(book, unit);
}

void EditorWindow::updateTitle()
{
    const EditorDocument &doc = m_editor->document();
    QString name = doc.settings.caption;
    if (name.isEmpty())
        name = doc.folder.isEmpty() ? tr("New library") : QFileInfo(doc.folder).fileName();
    setWindowTitle(tr("%1[*] — Lexivox Editor").arg(name));
    setWindowModified(!m_editor->undoStack().isClean());
}

void EditorWindow::updateSettingsFields()
{
    const EditorDocument &doc = m_editor->document();
    if (!m_caption->hasFocus() || m_caption->text() != doc.settings.caption)
        m_caption->setText(doc.settings.caption);
    m_startBook->clear();
    for (std::size_t b = 0; b < doc.books.size(); ++b)
        m_startBook->addItem(tr("%1. %2").arg(b + 1).arg(doc.books[b].name));
    m_startBook->setCurrentIndex(doc.settings.lastBook - 1);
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

void EditorWindow::showError(const QString &what, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, tr("Lexivox Editor"), what, QMessageBox::Ok, this);
    box.setInformativeText(message);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

bool EditorWindow::saveDocument()
{
    // A text being typed is taken first.
    m_table->commitEditing();
    m_editor->setCaption(m_caption->text());
    EditorDocument &doc = m_editor->document();
    if (doc.kind == DocumentKind::New) {
        chooseAndSave(false);
        return m_editor->undoStack().isClean();
    }
    if (doc.readOnly) {
        showError(tr("This library is read-only."), doc.readOnlyReason);
        return false;
    }
    if (!confirmPlacesWithoutWords())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status error = save(doc);
    QApplication::restoreOverrideCursor();
    if (error) {
        showError(tr("The library was not saved; what is on the disk is as it was."), error->message);
        return false;
    }
    markSaved();
    updateTitle();
    statusBar()->showMessage(tr("Saved %1").arg(QDir::toNativeSeparators(doc.folder)), 5000);
    return true;
}

bool EditorWindow::confirmPlacesWithoutWords()
{
    const QStringList places = placesWithoutWords(m_editor->document());
    if (places.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Lexivox Editor"),
                    tr("%n units or books have no words and are not saved. Save the rest?", nullptr,
                       int(places.size())),
                    QMessageBox::Save | QMessageBox::Cancel, this);
    box.setInformativeText(tr("A word list holds a unit only through its words, and a library is built from one. "
                              "Add a word to keep them:\n%1")
                               .arg(places.join(u'\n')));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setObjectName(QStringLiteral("placesWithoutWords"));
    return box.exec() == QMessageBox::Save;
}

// Another window editing the folder a save-as is to write keeps it; what
// this window then edits is that folder, claimed before it is written.
bool EditorWindow::claimTarget(const QString &folder, std::unique_ptr<EditClaim> *claim)
{
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    if (target == m_editor->document().folder || !QFileInfo(target).isDir())
        return true;
    EditorDocument probe;
    probe.folder = target;
    *claim = std::make_unique<EditClaim>(probe);
    if ((*claim)->outcome() != EditClaim::Outcome::HeldElsewhere)
        return true;
    showError(tr("Nothing was saved."),
              tr("Another Lexivox Editor window is editing %1; close it there, or choose another folder.")
                  .arg(QDir::toNativeSeparators(target)));
    return false;
}

void EditorWindow::takeClaim(std::unique_ptr<EditClaim> claim)
{
    m_claim = claim && claim->outcome() == EditClaim::Outcome::Claimed
                  ? std::move(claim)
                  : std::make_unique<EditClaim>(m_editor->document());
}

bool EditorWindow::saveAsLibrary(const QString &folder)
{
    return saveAs(folder, editor::saveAsLibrary, tr("The library was not saved."));
}

bool EditorWindow::saveAsSource(const QString &folder)
{
    return saveAs(folder, editor::saveAsSource, tr("The source folder was not saved."));
}

bool EditorWindow::saveAs(const QString &folder, Status (*write)(EditorDocument &, const QString &),
                          const QString &failure)
{
    m_table->commitEditing();
    std::unique_ptr<EditClaim> claim;
    if (!claimTarget(folder, &claim) || !confirmPlacesWithoutWords())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status error = write(m_editor->document(), folder);
    QApplication::restoreOverrideCursor();
    if (error) {
        showError(failure, error->message);
        return false;
    }
    markSaved();
    takeClaim(std::move(claim));
    updateTitle();
    return true;
}

// What a save that wrote everything leaves: no unsaved edits, media or kept
// edits, and the findings read again from what was written.
void EditorWindow::markSaved()
{
    m_editor->undoStack().setClean();
    m_editor->mediaSaved();
    m_checks->documentSaved();
    dropKeptEdits();
}

void EditorWindow::chooseAndSave(bool library)
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, library ? tr("Save as library into folder") : tr("Save as source folder (a new or empty folder)"));
    if (folder.isEmpty())
        return;
    if (library)
        saveAsLibrary(folder);
    else
        saveAsSource(folder);
}

bool EditorWindow::tryInLexivox()
{
    m_table->commitEditing();
    m_editor->setCaption(m_caption->text());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Result<std::unique_ptr<TrialRun>> started = TrialRun::start(m_editor->document(), m_trialCommand);
    QApplication::restoreOverrideCursor();
    if (!started) {
        showError(tr("Lexivox could not be opened on the library."), started.error().message);
        return false;
    }
    TrialRun *run = started.value().get();
    connect(run, &TrialRun::ended, this, [this, run] {
        // Let go of it once its signal has returned.
        QTimer::singleShot(0, this, [this, run] {
            std::erase_if(m_trials, [run](const std::unique_ptr<TrialRun> &trial) { return trial.get() == run; });
        });
    });
    m_trials.push_back(std::move(started).value());
    statusBar()->showMessage(tr("Lexivox shows the library as it stands; what is saved is not touched."), 5000);
    return true;
}

bool EditorWindow::askToSave()
{
    if (m_editor->undoStack().isClean())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Lexivox Editor"), tr("Save the changes before closing?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return saveDocument();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    if (askToSave()) {
        dropKeptEdits();
        event->accept();
    } else {
        event->ignore();
    }
}

void EditorWindow::openFolderDialog()
{
    if (!askToSave())
        return;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Open a library or a source folder"));
    if (folder.isEmpty())
        return;
    Result<EditorDocument> opened = openFolder(folder);
    if (!opened) {
        showError(tr("The folder could not be opened."), opened.error().message);
        return;
    }
    setDocument(std::move(opened).value());
}

void EditorWindow::importDialog()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Import a word list"), QString(),
                                                      tr("Word lists (*.tsv *.csv *.txt);;All files (*)"));
    if (file.isEmpty())
        return;
    authoring::CheckReport report;
    Result<std::vector<EditorBook>> books = importWordList(file, &report);
    if (!books) {
        showError(tr("The word list could not be imported."), books.error().message);
        return;
    }
    std::vector<EditorBook> all = m_editor->document().books;
    const int first = int(all.size());
    all.insert(all.end(), books.value().begin(), books.value().end());
    m_editor->replaceAll(std::move(all), m_editor->document().settings, tr("Import word list"));
    // What the list's reading found stays in view until the next save.
    m_checks->addFindingsUntilSaved(report);
    showFindings();
    if (std::size_t(first) < m_editor->document().books.size())
        selectUnit(first, 0);
}

void EditorWindow::newLibrary()
{
    if (askToSave())
        setDocument(newDocument());
}

} // namespace lexivox::editor
