#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <Qt>

#include <optional>

// The study window's rules as plain functions, apart from the widgets that
// show their results: word stepping, the word animation's step, which text
// label a display mode shows, the path handed to the audio device, and which
// key does what for which focused control. Qt Core only.
namespace lexivox::study_window {

// The next and previous word positions (1-based) in a unit of `count` words;
// both wrap around at the ends. Without words the position stays.
qint16 nextWordPosition(qint16 current, qint16 count);
qint16 previousWordPosition(qint16 current, qint16 count);

// One tick of the word animation: `index` (iWordAnimation, 1-based) is the
// position in the English text of the next character to write out.
struct AnimationStep
{
    bool finished = false; // past the end: the animation stops, nothing is written
    QString letters;       // what is appended to the label: one character, whole
    qint16 nextIndex = 0;
};
AnimationStep animationStep(const QString &english, qint16 index);

// The three display modes and the label visibility after a click on one of
// them, taken from the option buttons' states at that moment. English and
// Chinese show the texts whose option is selected; "both" shows the texts
// whose option is *not* selected, which is both only because its own button is
// the one selected.
enum class DisplayMode
{
    English,
    Chinese,
    Both,
};
struct TextVisibility
{
    bool english = false;
    bool chinese = false;
};
TextVisibility visibilityAfterClick(DisplayMode clicked, bool englishSelected, bool chineseSelected);

// The option an arrow key selects in a frame of `count` options in their
// given order: the next (Down, Right) or the previous (Up, Left), wrapping
// around at the ends as a group of option buttons does.
int neighbourOption(int index, int count, bool forward);

// Where the window goes when first shown: its frame centred on the screen's
// available area; on an axis where the frame is larger than the area (a scaled
// display), its top or left edge on the area's, so the title bar stays on the
// screen.
QPoint placeOnScreen(const QSize &frame, const QRect &available);

// The zoom the window is drawn at on a screen whose available area is
// `available` (device-independent pixels) at `scale` device pixels to the
// pixel: 1 where the client area `client` and the window's frame fit, else the
// largest that fits them (the frame keeps its size), but never below
// 1 / scale: below that the window keeps the size it has at 1 / scale, as
// large on the screen as on an unscaled one, and can be moved.
double windowZoom(const QSize &client, const QMargins &frame, const QRect &available, qreal scale);

// The keyboard shortcuts, by the kind of control that has the focus.
enum class FocusedControl
{
    CommandButton, // cmdNext, cmdPrev, CommandNextUnit, CommandPrevUnit
    OptionButton,  // a reading option or a display mode
    ListField,     // the text field of a list, its popup closed
    OpenList,      // a list's popup
    MessageBox,    // a message box in front of the window
    Other,
};
enum class ShortcutAction
{
    PreviousWord,
    NextWord,
    PreviousUnit,
    NextUnit,
    SpeakAgain,
    Close,
};
// What a key press does beyond the control's own meaning of it, or nothing.
// Nothing acts in a list (typing there changes nothing else) or a message box;
// the arrows keep their meaning in the option frames. Esc and Ctrl+Q close the
// window.
std::optional<ShortcutAction> shortcutFor(FocusedControl focus, int key, Qt::KeyboardModifiers modifiers);

} // namespace lexivox::study_window
