#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace lexivox::testsupport {

// Counts the activation events a widget receives.
class ActivationCounter : public QObject
{
public:
    explicit ActivationCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            ++count;
        return false;
    }
};

} // namespace lexivox::testsupport
