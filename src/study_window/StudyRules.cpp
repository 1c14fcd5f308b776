#include "study_window/StudyRules.h"

#include "core/LibraryLayout.h"

#include <algorithm>

namespace lexivox::study_window {

qint16 nextWordPosition(qint16 current, qint16 count)
{
    if (count < 1)
        return current;
    return current < count ? static_cast<qint16>(current + 1) : qint16(1);
}

qint16 previousWordPosition(qint16 current, qint16 count)
{
    if (count < 1)
        return current;
    return current > 1 ? static_cast<qint16>(current - 1) : count;
}

AnimationStep animationStep(const QString &english, qint16 index)
{
    if (index < 1 || index > english.size())
        return {true, {}, index};
    const qsizetype at = index - 1;
    // A character outside the Basic Multilingual Plane takes two UTF-16 units;
    // write it out whole.
    const qsizetype length = english.at(at).isHighSurrogate() && at + 1 < english.size() ? 2 : 1;
    return {false, english.mid(at, length), static_cast<qint16>(index + length)};
}

TextVisibility visibilityAfterClick(DisplayMode clicked, bool englishSelected, bool chineseSelected)
{
    if (clicked == DisplayMode::Both)
        return {!englishSelected, !chineseSelected};
    return {englishSelected, chineseSelected};
}

int neighbourOption(int index, int count, bool forward)
{
    if (count < 1)
        return index;
    return ((forward ? index + 1 : index - 1) % count + count) % count;
}

QPoint placeOnScreen(const QSize &frame, const QRect &available)
{
    QRect placed(QPoint(0, 0), frame);
    placed.moveCenter(available.center());
    if (frame.width() > available.width())
        placed.moveLeft(available.left());
    if (frame.height() > available.height())
        placed.moveTop(available.top());
    return placed.topLeft();
}

double windowZoom(const QSize &client, const QMargins &frame, const QRect &available, qreal scale)
{
    if (client.isEmpty())
        return 1.0;
    const double across = double(available.width() - frame.left() - frame.right()) / client.width();
    const double down = double(available.height() - frame.top() - frame.bottom()) / client.height();
    const double fits = std::min({1.0, across, down});
    return std::max(fits, scale > 1.0 ? 1.0 / scale : 1.0);
}

std::optional<ShortcutAction> shortcutFor(FocusedControl focus, int key, Qt::KeyboardModifiers modifiers)
{
    if (focus == FocusedControl::ListField || focus == FocusedControl::OpenList || focus == FocusedControl::MessageBox)
        return std::nullopt;
    // The keypad's flag says where a key is, not what it means.
    modifiers &= ~Qt::KeypadModifier;
    if (key == Qt::Key_Q)
        return modifiers == Qt::ControlModifier ? std::optional(ShortcutAction::Close) : std::nullopt;
    if (modifiers != Qt::NoModifier)
        return std::nullopt;
    switch (key) {
    case Qt::Key_Escape:
        return ShortcutAction::Close;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Inside a frame the arrows select the neighbouring option.
        if (focus == FocusedControl::OptionButton)
            return std::nullopt;
        return key == Qt::Key_Left ? ShortcutAction::PreviousWord : ShortcutAction::NextWord;
    case Qt::Key_PageUp:
        return ShortcutAction::PreviousUnit;
    case Qt::Key_PageDown:
        return ShortcutAction::NextUnit;
    case Qt::Key_R:
    case Qt::Key_F5:
        return ShortcutAction::SpeakAgain;
    default:
        return std::nullopt;
    }
}

} // namespace lexivox::study_window
