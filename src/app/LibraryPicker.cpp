#include "app/LibraryPicker.h"

#include "app/Program.h"
#include "app/StudySession.h"
#include "app/Translate.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace lexivox::app {

namespace {

QString nameOf(const QString &folder)
{
    const QString name = QFileInfo(folder).fileName();
    return name.isEmpty() ? QDir::toNativeSeparators(folder) : name;
}

QString whereText(const CatalogEntry &entry)
{
    const QString folder = QDir::toNativeSeparators(entry.folder);
    switch (entry.origin) {
    case CatalogEntry::Origin::Removable:
        return lexivox::tr("on a removable medium: %1").arg(folder);
    case CatalogEntry::Origin::Demo:
        return lexivox::tr("the demo library that came with Lexivox: %1").arg(folder);
    case CatalogEntry::Origin::Own:
        break;
    }
    return lexivox::tr("your own: %1").arg(folder);
}

QString entryText(const CatalogEntry &entry)
{
    QString first;
    switch (entry.state) {
    case CatalogEntry::State::Ready: {
        const int words =
            entry.words > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(entry.words);
        const QString name = entry.caption.trimmed().isEmpty() ? nameOf(entry.folder) : entry.caption;
        first = lexivox::tr("%1 — %n word(s)", nullptr, words).arg(name);
        break;
    }
    case CatalogEntry::State::Unusable:
        first = lexivox::tr("%1 — cannot be used: %2").arg(nameOf(entry.folder), entry.problem);
        break;
    case CatalogEntry::State::NotAnswering:
        first = lexivox::tr("%1 — not readable: %2").arg(nameOf(entry.folder), entry.problem);
        break;
    }
    return first + QLatin1Char('\n') + whereText(entry);
}

} // namespace

LibraryPicker::LibraryPicker(const LibraryCatalog &catalog, QString demoFolder, QWidget *parent)
    : QDialog(parent), m_catalog(catalog), m_demoFolder(std::move(demoFolder))
{
    setObjectName(QStringLiteral("libraryPicker"));
    setWindowTitle(kProgramName);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(lexivox::tr("Choose the word library to study:"), this);
    layout->addWidget(heading);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("libraries"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setSpacing(3);
    // Every entry is two lines: its caption and count, and where it is.
    m_list->setUniformItemSizes(true);
    m_list->setMinimumSize(560, 240);
    heading->setBuddy(m_list);
    layout->addWidget(m_list, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto *buttons = new QDialogButtonBox(this);
    m_open = buttons->addButton(lexivox::tr("Open"), QDialogButtonBox::AcceptRole);
    m_open->setObjectName(QStringLiteral("open"));
    m_open->setDefault(true);
    QPushButton *another = buttons->addButton(lexivox::tr("Open another folder…"), QDialogButtonBox::ActionRole);
    another->setObjectName(QStringLiteral("openAnother"));
    QPushButton *quit = buttons->addButton(lexivox::tr("Quit"), QDialogButtonBox::RejectRole);
    quit->setAutoDefault(false);
    another->setAutoDefault(false);
    layout->addWidget(buttons);

    connect(m_open, &QPushButton::clicked, this, &LibraryPicker::openSelected);
    connect(another, &QPushButton::clicked, this, &LibraryPicker::openAnotherFolder);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &LibraryPicker::openSelected);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_list->hasFocus() || m_list->underMouse())
            m_learnerChose = true;
        m_open->setEnabled(!m_list->selectedItems().isEmpty());
    });

    // The media answer on threads of their own; what they found is taken in here.
    m_poll = new QTimer(this);
    m_poll->setInterval(50);
    connect(m_poll, &QTimer::timeout, this, &LibraryPicker::refresh);
    refresh();
    if (!m_catalog.finished())
        m_poll->start();
    m_list->setFocus();
}

QString LibraryPicker::statusText() const
{
    return m_status->text();
}

void LibraryPicker::refresh()
{
    const bool finished = m_catalog.finished();
    if (finished)
        m_poll->stop();
    const std::vector<CatalogEntry> entries = m_catalog.entries();
    QStringList folders;
    for (const CatalogEntry &entry : entries)
        folders << entry.folder + QString::number(int(entry.state));
    if (folders != m_shown) {
        const QListWidgetItem *selected = m_list->currentItem();
        const QString keep = m_learnerChose && selected ? selected->data(Qt::UserRole).toString() : QString();
        m_list->clear();
        // The first library that can be read is selected (else the first
        // that can be opened, which then says what is wrong with it), unless
        // the learner chose one meanwhile.
        QListWidgetItem *firstReady = nullptr;
        QListWidgetItem *firstEnabled = nullptr;
        QListWidgetItem *kept = nullptr;
        for (const CatalogEntry &entry : entries) {
            auto *item = new QListWidgetItem(entryText(entry), m_list);
            item->setData(Qt::UserRole, entry.folder);
            if (entry.state == CatalogEntry::State::NotAnswering) {
                item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
                continue;
            }
            if (!firstEnabled)
                firstEnabled = item;
            if (!firstReady && entry.state == CatalogEntry::State::Ready)
                firstReady = item;
            if (!keep.isEmpty() && entry.folder == keep)
                kept = item;
        }
        QListWidgetItem *select = kept ? kept : firstReady ? firstReady : firstEnabled;
        m_shown = folders;
        if (select)
            m_list->setCurrentItem(select);
    }
    m_open->setEnabled(m_list->currentItem() && m_list->currentItem()->isSelected());
    if (!finished)
        m_status->setText(lexivox::tr("Looking at removable media…"));
    else if (m_list->count() == 0)
        m_status->setText(
            lexivox::tr("No word library was found: none among your own, on a removable medium or installed "
                        "with Lexivox. Choose the folder of one with \"Open another folder…\"."));
    else
        m_status->clear();
}

void LibraryPicker::openSelected()
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    m_chosen = item->data(Qt::UserRole).toString();
    accept();
}

void LibraryPicker::openAnotherFolder()
{
    const std::optional<QString> chosen = chooseLibraryFolder(m_demoFolder);
    if (!chosen)
        return;
    m_chosen = *chosen;
    accept();
}

std::optional<QString> pickLibrary(const LibraryCatalog &catalog, const QString &demoFolder)
{
    LibraryPicker picker(catalog, demoFolder);
    if (picker.exec() != QDialog::Accepted || picker.chosenFolder().isEmpty())
        return std::nullopt;
    return picker.chosenFolder();
}

} // namespace lexivox::app
