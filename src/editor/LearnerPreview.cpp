#include "editor/LearnerPreview.h"

#include "authoring/CheckTextFit.h"
#include "study_window/PictureFit.h"
#include "study_window/StudyRules.h"
#include "study_window/TextPlacement.h"
#include "study_window/WindowFonts.h"
#include "study_window/WindowLayout.h"

#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <optional>

namespace lexivox::editor {

namespace {

using study_window::ControlContent;
using study_window::ControlSpec;

const ControlSpec *controlFor(ControlContent content)
{
    for (const ControlSpec &control : study_window::windowControls()) {
        if (control.content == content)
            return &control;
    }
    return nullptr;
}

constexpr ControlContent kShown[] = {ControlContent::EnglishText, ControlContent::ChineseText,
                                     ControlContent::WordAnimation};

// The part of the window the three labels take, in twips.
QRect shownArea()
{
    QRect area;
    for (const ControlContent content : kShown) {
        if (const ControlSpec *control = controlFor(content))
            area = area.united(control->twips);
    }
    return area;
}

constexpr int kMargin = 6;

} // namespace

LearnerPreview::LearnerPreview(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void LearnerPreview::setWord(const QString &english, const QString &chinese)
{
    if (english == m_english && chinese == m_chinese)
        return;
    m_english = english;
    m_chinese = chinese;
    update();
}

double LearnerPreview::zoom() const
{
    const QScreen *shown = screen();
    if (!shown)
        return 1.0;
    // As the window decides it at its first show, with the frame a window
    // manager usually gives it.
    const QSize client(study_window::twipsToPixels(study_window::kClientWidthTwips),
                       study_window::twipsToPixels(study_window::kClientHeightTwips));
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return study_window::windowZoom(client, QMargins(border, title + border, border, border),
                                    shown->availableGeometry(), shown->devicePixelRatio());
}

QSize LearnerPreview::sizeHint() const
{
    // A third of its size by default: the dock shows it smaller or larger as it is given room.
    const QRect area = study_window::twipsToPixels(shownArea(), zoom());
    return area.size() / 3 + QSize(2 * kMargin, 2 * kMargin + fontMetrics().lineSpacing());
}

QSize LearnerPreview::minimumSizeHint() const
{
    return {160, 80 + fontMetrics().lineSpacing()};
}

QImage LearnerPreview::labels() const
{
    const double zoom = this->zoom();
    const QRect area = study_window::twipsToPixels(shownArea(), zoom);
    const qreal dpr = devicePixelRatioF();
    QImage image(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPoint origin = -area.topLeft();

    // Framed red where cut at this zoom, as the word table marks it.
    const authoring::TextFitter fitter(zoom);
    const std::vector<authoring::TextFitter::Misfit> english = fitter.english(m_english);
    const std::vector<authoring::TextFitter::Misfit> chinese = fitter.chinese(m_chinese);
    const auto cut = [](const std::vector<authoring::TextFitter::Misfit> &misfits, const QString &label) {
        return std::any_of(misfits.begin(), misfits.end(), [&label](const auto &misfit) {
            return misfit.cut && misfit.message.contains(label);
        });
    };
    for (const ControlContent content : kShown) {
        const ControlSpec *control = controlFor(content);
        if (!control)
            continue;
        const QString text = content == ControlContent::ChineseText ? m_chinese : m_english;
        const QRect box = study_window::twipsToPixels(control->twips, zoom).translated(origin);
        const QFont font = study_window::windowFont(control->font, zoom);
        const bool isCut = cut(content == ControlContent::ChineseText ? chinese : english, QString(control->name));
        painter.save();
        painter.setClipRect(box);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // A line that fits is drawn as the label places it; a longer text
        // wraps at spaces and is cut off at the label's edges.
        const std::optional<study_window::SingleLine> line = study_window::placeSingleLine(
            text, font, QRectF(QPointF(0, 0), QSizeF(box.size())), control->alignment, dpr);
        if (line)
            painter.drawText(QPointF(box.topLeft()) + line->origin, text);
        else
            painter.drawText(box, int(control->alignment) | (control->wordWrap ? int(Qt::TextWordWrap) : 0), text);
        painter.restore();
        painter.setPen(QPen(isCut ? QColor(0xd0, 0x20, 0x20) : QColor(0xb0, 0xb0, 0xb0), isCut ? 3 : 1,
                            isCut ? Qt::SolidLine : Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(1, 1, -2, -2));
    }
    return image;
}

void LearnerPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int header = fontMetrics().lineSpacing();
    painter.setPen(palette().windowText().color());
    painter.drawText(QRect(kMargin, kMargin, width() - 2 * kMargin, header), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("At this screen's zoom (%1 %), shown to fit").arg(qRound(zoom() * 100)));
    // Drawn at its own size, then fitted into the room there is.
    const QImage image = labels();
    const QSizeF size = image.deviceIndependentSize();
    const QRectF room(kMargin, 2 * kMargin + header, width() - 2 * kMargin, height() - 3 * kMargin - header);
    if (room.width() <= 0 || room.height() <= 0 || size.isEmpty())
        return;
    const qreal scale = std::min(room.width() / size.width(), room.height() / size.height());
    const QRectF target(room.topLeft(), size * scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

} // namespace lexivox::editor
