#include "study_window/ClickableWidgets.h"

#include "study_window/PictureFit.h"

#include <QMouseEvent>
#include <QPainter>

namespace lexivox::study_window {

ClickableLabel::ClickableLabel(QWidget *parent) : QLabel(parent) {}

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

PictureImage::PictureImage(QWidget *parent) : QWidget(parent) {}

void PictureImage::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void PictureImage::clearPicture()
{
    m_picture = QImage();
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

void PictureImage::placeInPixels()
{
    // The top left corner stays; only the size follows the twips.
    resize(twipsToPixels(m_twipsWidth), twipsToPixels(m_twipsHeight));
}

void PictureImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_picture);
}

void PictureImage::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PictureImage::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

} // namespace lexivox::study_window
