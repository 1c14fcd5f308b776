#include "study_window/ClickableWidgets.h"

#include "study_window/PictureFit.h"
#include "study_window/TextPlacement.h"

#include <QMouseEvent>
#include <QPainter>

namespace lexivox::study_window {

void ClickTracker::press(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

bool ClickTracker::release(QMouseEvent *event, const QRect &area)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && area.contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    return click;
}

ClickableLabel::ClickableLabel(QWidget *parent) : QLabel(parent) {}

void ClickableLabel::paintEvent(QPaintEvent *event)
{
    const auto line = placeSingleLine(text(), font(), contentsRect(), alignment(), devicePixelRatioF());
    if (!line) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(line->origin, text());
}

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    m_click.press(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_click.release(event, rect()))
        emit clicked();
}

PictureImage::PictureImage(QWidget *parent) : QWidget(parent) {}

QSize PictureImage::devicePixelSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void PictureImage::setPicture(const QImage &picture)
{
    setPicture(picture, picture.size());
}

void PictureImage::setPicture(const QImage &picture, QSize fileSize)
{
    m_pictureSize = fileSize;
    m_picture = picture;
    makePixmap();
}

void PictureImage::makePixmap()
{
    const QSize target = devicePixelSize();
    if (m_picture.isNull() || target.isEmpty()) {
        m_pixmap = QPixmap();
    } else {
        m_pixmap = QPixmap::fromImage(m_picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_pixmap.setDevicePixelRatio(devicePixelRatioF());
    }
    update();
}

void PictureImage::clearPicture()
{
    m_picture = QImage();
    m_pixmap = QPixmap();
    m_pictureSize = QSize();
    update();
}

void PictureImage::setTwipsWidth(float width)
{
    m_twipsWidth = width;
    placeInPixels();
}

void PictureImage::setTwipsHeight(float height)
{
    m_twipsHeight = height;
    placeInPixels();
}

void PictureImage::setZoom(double zoom)
{
    m_zoom = zoom;
    placeInPixels();
    // A picture shown already is made again at its new size.
    if (!m_pixmap.isNull() && m_pixmap.size() != devicePixelSize())
        makePixmap();
}

void PictureImage::placeInPixels()
{
    // The top left corner stays; only the size follows the twips.
    resize(twipsToPixels(m_twipsWidth, m_zoom), twipsToPixels(m_twipsHeight, m_zoom));
}

void PictureImage::paintEvent(QPaintEvent *)
{
    if (m_pixmap.isNull())
        return;
    QPainter painter(this);
    // Drawn pixel for pixel; only a later change of size or of screen makes
    // Qt stretch it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_pixmap);
}

void PictureImage::mousePressEvent(QMouseEvent *event)
{
    m_click.press(event);
}

void PictureImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_click.release(event, rect()))
        emit clicked();
}

} // namespace lexivox::study_window
