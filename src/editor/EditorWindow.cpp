#include "editor/EditorWindow.h"
#include "editor/LearnerPreview.h"
#include "editor/LiveChecks.h"
#include "editor/MediaPanel.h"

#include <QColor>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <QScreen>
#include <QWindow>

namespace lexivox::editor {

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
    m_wordCount = new QLabel;
    m_wordCount->setObjectName(QStringLiteral("wordCount"));
    statusBar()->addPermanentWidget(m_wordCount);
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

// This window's hold on the folder of `document`; one that another window
// holds opens read-only here.
void EditorWindow::claimFolder(EditorDocument &document)
{
    m_claim.reset();
    if (document.readOnly)
        return;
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

void EditorWindow::sizeMediaColumns()
{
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
}

// The editing actions and fields off for a read-only library, and the banner that says why.
void EditorWindow::showReadOnly(bool readOnly, const QString &reason)
{
    for (QAction *action : std::as_const(m_editing))
        action->setEnabled(!readOnly);
    m_caption->setReadOnly(readOnly);
    m_startBook->setEnabled(!readOnly);
    m_banner->setVisible(readOnly);
    if (readOnly)
        m_banner->setText(tr("This library opens read-only: %1 You can still save it elsewhere with "
                             "Save as library or Save as source folder.")
                              .arg(reason));
}

void EditorWindow::setDocument(EditorDocument document)
{
    dropKeptEdits();
    claimFolder(document);
    m_table->setModel(nullptr);
    m_tree->setModel(nullptr);
    m_editor->undoStack().disconnect(this);
    m_editor->disconnect(this);
    m_checks.reset();
    m_editor = std::make_unique<LibraryEditor>(std::move(document));
    m_checks = std::make_unique<LiveChecks>(*m_editor);
    m_checks->setShownZoom(m_preview->zoom());
    m_checks->setReadingFindings(m_editor->document().report);
    connect(m_checks.get(), &LiveChecks::changed, this, [this] { showFindings(); });
    m_editor->setWordMarks([this](int book, int unit, int row, int column, int role) {
        return wordMark(book, unit, row, column, role);
    });
    m_tree->setModel(&m_editor->tree());
    m_table->setModel(&m_editor->words());
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showCurrentWord(); });
    sizeMediaColumns();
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
    showReadOnly(readOnly, doc.readOnlyReason);
    updateSettingsFields();
    updateTitle();
    const authoring::CheckReport &report = doc.report;
    showFindings();
    if (!report.findings().empty())
        statusBar()->showMessage(tr("%n words; reading found %1", nullptr, doc.wordTotal()).arg(report.summary()));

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
    const auto targetOf = [](const LiveChecks::Line &line) {
        return QVariantList{line.target.book, line.target.unit, line.target.row, int(line.level)};
    };
    // Filled anew only when the lines changed: the list lays every (wrapped)
    // line out again then, and its place in the list goes.
    bool same = m_findings->count() == int(lines.size());
    for (int i = 0; same && i < m_findings->count(); ++i) {
        const QListWidgetItem *item = m_findings->item(i);
        same = item->text() == lines[std::size_t(i)].text &&
               item->data(Qt::UserRole).toList() == targetOf(lines[std::size_t(i)]);
    }
    if (!same) {
        const int current = m_findings->currentRow();
        m_findings->setUpdatesEnabled(false);
        m_findings->clear();
        // The style looks each icon up by its theme name: once for all the lines.
        const QIcon icons[] = {style()->standardIcon(QStyle::SP_MessageBoxCritical),
                               style()->standardIcon(QStyle::SP_MessageBoxWarning),
                               style()->standardIcon(QStyle::SP_MessageBoxInformation)};
        for (const LiveChecks::Line &line : lines) {
            auto *item = new QListWidgetItem(line.text, m_findings);
            item->setIcon(
                icons[line.level == authoring::Level::Error ? 0 : line.level == authoring::Level::Warning ? 1 : 2]);
            item->setData(Qt::UserRole, targetOf(line));
        }
        if (current >= 0 && current < m_findings->count())
            m_findings->setCurrentRow(current, QItemSelectionModel::NoUpdate);
        m_findings->setUpdatesEnabled(true);
    }
    if (lines.empty())
        m_findingsDock->hide();
    else if (wasEmpty)
        m_findingsDock->show();
    m_findingsDock->setWindowTitle(lines.empty() || !m_checks->ready()
                                       ? tr("Findings")
                                       : tr("Findings: %1").arg(m_checks->report().summary()));
    showCurrentWord();
    m_wordCount->setText(tr("%n words", nullptr, m_editor->document().wordTotal()));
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
    if (target.size() < 3)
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

void EditorWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The marks follow the zoom the learner's window would take on the
    // screen the editor is on, as the preview draws it.
    if (QWindow *window = windowHandle(); window && !m_watchingScreen) {
        m_watchingScreen = true;
        connect(window, &QWindow::screenChanged, this, [this] {
            if (m_checks)
                m_checks->setShownZoom(m_preview->zoom());
            m_preview->update();
        });
    }
    if (m_checks)
        m_checks->setShownZoom(m_preview->zoom());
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
        // Red: the learner's window cuts the text off, with a warning icon
        // where it does at this screen's zoom; yellow: it only just fits.
        return fit == TextFit::Cut || fit == TextFit::CutElsewhere ? QColor(0xf8, 0xc8, 0xc8)
                                                                   : QColor(0xfb, 0xee, 0xb8);
    case Qt::DecorationRole:
        return fit == TextFit::Cut ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QVariant();
    case Qt::ToolTipRole:
        return m_checks->fitMessages(book, unit, row, column).join(u'\n');
    default:
        break;
    }
    return {};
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

} // namespace lexivox::editor
