#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <Qt>

#include <optional>

// Where a label draws a text that fits on one line. A label draws its lines
// from the top, and a large font's line (ascent and descent, with the room the
// face keeps for accents) is often taller than the label, though the ink of
// the text is not: the line is moved up, or to a side, as far as it takes to
// bring the whole ink inside the label. Qt Gui only.
namespace lexivox::study_window {

// The room kept between the ink and the label's edges, in device pixels: the
// outlines are measured unhinted and the rasteriser's smoothing reaches a
// pixel beyond them.
inline constexpr qreal kInkMarginDevicePixels = 1.0;

struct SingleLine
{
    QPointF origin; // the start of the baseline, in the label's coordinates
    QRectF ink;     // the text's ink drawn from there
};

// The ink of `text` in `font`, relative to the start of its baseline.
QRectF inkBounds(const QString &text, const QFont &font);

// The line of `text` in `font` in a label whose text area is `box`
// (alignment: left or centred, at the top), on a screen of `dpr` device pixels
// to the pixel; nullopt when the text does not fit on one line (it has a line
// break, or is wider than the box), which the label then wraps and cuts off
// at its edges. The ink stays where the label would draw it as long as it is
// inside the box; where the ink is larger than the box it is centred.
std::optional<SingleLine> placeSingleLine(const QString &text, const QFont &font, const QRectF &box,
                                          Qt::Alignment alignment, qreal dpr);

} // namespace lexivox::study_window
