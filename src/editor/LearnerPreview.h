#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace lexivox::editor {

// The current word's texts as the learner's window draws them: its English
// label, Chinese label and animation label with the window's own fonts, sizes
// and word wrap, at the zoom the window would take on this screen, pixel for
// pixel (then fitted into the room the widget has); what the window cuts off
// is cut off here too, and its label framed in red.
class LearnerPreview : public QWidget
{
    Q_OBJECT
public:
    explicit LearnerPreview(QWidget *parent = nullptr);

    void setWord(const QString &english, const QString &chinese);
    // The zoom the study window would be drawn at on the screen this widget is on.
    double zoom() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The three labels drawn at their size at zoom(), as the window draws them.
    QImage labels() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_english;
    QString m_chinese;
};

} // namespace lexivox::editor
