#include "editor/WordTableModel.h"

#include "editor/LibraryEditor.h"

#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace lexivox::editor {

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

} // namespace lexivox::editor
