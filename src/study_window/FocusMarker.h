#pragma once

#include <QWidget>

namespace lexivox::study_window {

// A ring drawn around the control that has the keyboard focus, so the learner
// sees at once where Enter, Space and the arrows act. It takes no mouse
// clicks and no focus.
class FocusMarker : public QWidget
{
    Q_OBJECT

public:
    explicit FocusMarker(QWidget *window);
    // Surrounds `control` (a control of the window), or hides for nullptr.
    void follow(QWidget *control);
    QWidget *followed() const { return m_control; }

    static constexpr int kWidth = 2;
    static constexpr int kGap = 1;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *m_control = nullptr;
};

} // namespace lexivox::study_window
