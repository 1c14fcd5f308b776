#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

class QMouseEvent;

namespace lexivox::study_window {

// A click as the window's controls take it: the left button pressed and then
// released inside the control. Both events are taken, not passed to the parent.
class ClickTracker
{
public:
    void press(QMouseEvent *event);
    // Whether this release ends a click inside `area`.
    bool release(QMouseEvent *event, const QRect &area);

private:
    bool m_pressed = false;
};

// A label that reports a click: a press and a release of the left button
// inside it. A text that fits on one line is drawn with all its ink inside the
// label (see TextPlacement.h); a longer one wraps and is cut off at the edges.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ClickTracker m_click;
};

// The picture area: draws its picture stretched to its own width and height,
// holds its size in twips (single precision, as set) and reports clicks, also
// when it holds no picture. The picture is kept as one pixmap scaled once to
// the area's size in device pixels (the size times the device pixel ratio), so
// it is sharp on a scaled display and no larger than it is shown; the
// picture as given is kept too, to make the pixmap again at a new zoom.
class PictureImage : public QWidget
{
    Q_OBJECT

public:
    explicit PictureImage(QWidget *parent = nullptr);

    // Takes the picture at the area's current size; set the size first.
    void setPicture(const QImage &picture);
    // The same for a picture decoded at a smaller size than its file holds;
    // pictureSize() says `fileSize`, the size the file holds.
    void setPicture(const QImage &picture, QSize fileSize);
    // The area's size in device pixels: what the pixmap is made at.
    QSize devicePixelSize() const;
    void clearPicture();
    bool hasPicture() const { return !m_pixmap.isNull(); }
    QSize pictureSize() const { return m_pictureSize; } // as the file holds it
    const QPixmap &pixmap() const { return m_pixmap; }

    // The size in twips; the widget takes the nearest whole pixels.
    void setTwipsWidth(float width);
    void setTwipsHeight(float height);
    // The window's zoom: the pixels the twips take.
    void setZoom(double zoom);
    float twipsWidth() const { return m_twipsWidth; }
    float twipsHeight() const { return m_twipsHeight; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void placeInPixels();

    void makePixmap();

    QImage m_picture;
    QPixmap m_pixmap;
    QSize m_pictureSize;
    double m_zoom = 1.0;
    float m_twipsWidth = 0.0f;
    float m_twipsHeight = 0.0f;
    ClickTracker m_click;
};

} // namespace lexivox::study_window
