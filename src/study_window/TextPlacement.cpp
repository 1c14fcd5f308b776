#include "study_window/TextPlacement.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>
#include <optional>

namespace lexivox::study_window {

namespace {

// The shift along one axis that brings [low, high] inside [from, to]: none
// when it is inside already, else the least that does, or the one that
// centres it when it is larger.
qreal shiftInto(qreal low, qreal high, qreal from, qreal to)
{
    if (high - low > to - from)
        return (from + to) / 2 - (low + high) / 2;
    if (high > to)
        return to - high;
    if (low < from)
        return from - low;
    return 0;
}

} // namespace

QRectF inkBounds(const QString &text, const QFont &font)
{
    QPainterPath path;
    path.addText(QPointF(0, 0), font, text);
    return path.boundingRect();
}

std::optional<SingleLine> placeSingleLine(const QString &text, const QFont &font, const QRectF &box,
                                          Qt::Alignment alignment, qreal dpr)
{
    if (text.isEmpty() || text.contains(QLatin1Char('\n')) || text.contains(QChar::LineSeparator))
        return std::nullopt;
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(text);
    if (advance > box.width())
        return std::nullopt;
    const QRectF bounds = inkBounds(text, font);
    if (bounds.isEmpty())
        return std::nullopt;

    // Where the label itself puts the line: at the top, left or centred.
    QPointF origin(box.left(), box.top() + metrics.ascent());
    if (alignment & Qt::AlignHCenter)
        origin.rx() += (box.width() - advance) / 2;
    const qreal margin = kInkMarginDevicePixels / dpr;
    const QRectF room = box.adjusted(margin, margin, -margin, -margin);
    const QRectF ink = bounds.translated(origin);
    origin.rx() += shiftInto(ink.left(), ink.right(), room.left(), room.right());
    origin.ry() += shiftInto(ink.top(), ink.bottom(), room.top(), room.bottom());
    // On whole device pixels, as the rasteriser puts a baseline.
    origin = QPointF(std::round(origin.x() * dpr) / dpr, std::round(origin.y() * dpr) / dpr);
    return SingleLine{origin, bounds.translated(origin)};
}

} // namespace lexivox::study_window
