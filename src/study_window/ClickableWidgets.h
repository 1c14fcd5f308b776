#pragma once

#include <QImage>
#include <QLabel>
#include <QWidget>

namespace lexivox::study_window {

// A label that reports a click: a press and a release of the left button
// inside it.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

// The picture area: draws its picture stretched to its own width and height,
// holds its size in twips (single precision, as set) and reports clicks, also
// when it holds no picture.
class PictureImage : public QWidget
{
    Q_OBJECT

public:
    explicit PictureImage(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    void clearPicture();
    const QImage &picture() const { return m_picture; }

    // The size in twips; the widget takes the nearest whole pixels.
    void setTwipsWidth(float width);
    void setTwipsHeight(float height);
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

    QImage m_picture;
    float m_twipsWidth = 0.0f;
    float m_twipsHeight = 0.0f;
    bool m_pressed = false;
};

} // namespace lexivox::study_window
