#include "study_window/FocusMarker.h"

#include <QEvent>
#include <QPainter>

namespace lexivox::study_window {

FocusMarker::FocusMarker(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("focusMarker"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusMarker::follow(QWidget *control)
{
    if (m_control == control)
        return;
    if (m_control)
        m_control->removeEventFilter(this);
    m_control = control;
    if (m_control)
        m_control->installEventFilter(this);
    place();
}

void FocusMarker::place()
{
    if (!m_control || !m_control->isVisible()) {
        hide();
        return;
    }
    const int margin = kWidth + kGap;
    const QRect area(m_control->mapTo(parentWidget(), QPoint(0, 0)), m_control->size());
    setGeometry(area.adjusted(-margin, -margin, margin, margin));
    raise();
    show();
    update();
}

bool FocusMarker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_control && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                 event->type() == QEvent::Show || event->type() == QEvent::Hide))
        place();
    return QWidget::eventFilter(watched, event);
}

void FocusMarker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), kWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
}

} // namespace lexivox::study_window
