#pragma once

#include <QLatin1StringView>
#include <QRect>
#include <QStringView>

#include <span>

// The study window's layout as plain data: every control with its name, kind,
// container, geometry in twips, font and how it shows its text. FormMain is
// built from this table, and the teacher's side measures library texts against
// it, so both see the same layout. Qt Core only: no widget is involved.
namespace lexivox::study_window {

enum class ControlKind
{
    Label,
    Image,
    ComboBox,
    CommandButton,
    Frame,
    OptionButton,
    PictureBox,
};

// What a control shows at run time: its own caption, which never changes, or
// text that comes from the word library.
enum class ControlContent
{
    FixedCaption,
    EnglishText,   // the current word's English text
    ChineseText,   // the current word's Chinese text
    WordAnimation, // the fixed prompt, then the English text written out letter by letter
    BookNames,     // the book list: every book's name
    UnitCaptions,  // the unit list: the current book's unit captions
    Picture,       // the current word's picture (no text)
    Nothing,
};

// A font by the name the window gives it (the legacy name, e.g. "Dotum"); the
// families that show it on this system come from WindowFonts.h.
struct FontSpec
{
    QStringView family;
    double points = 0.0;
};

struct ControlSpec
{
    QLatin1StringView name; // the control's object name
    ControlKind kind;
    QLatin1StringView container; // empty: the window itself; else the frame that holds it
    QStringView caption;         // the text at start (a placeholder for library texts)
    QRect twips;                 // left, top, width, height, relative to the container
    FontSpec font;
    Qt::Alignment alignment; // of the text inside the control (labels)
    bool wordWrap;           // text that needs more room wraps at spaces, then is cut off
    bool visibleAtStart;
    ControlContent content;
};

// The window's client area and its own font, which every control that names
// no font of its own uses.
inline constexpr int kClientWidthTwips = 15240;
inline constexpr int kClientHeightTwips = 10365;
inline constexpr QStringView kArialFamily = u"Arial";
inline constexpr QStringView kKaiFamily = u"楷体_GB2312";
inline constexpr QStringView kDotumFamily = u"Dotum";
inline constexpr FontSpec kWindowFont{kArialFamily, 9.75};

// The picture area (Image1): its width and its height before a picture is
// fitted into it, set by each Activate, and the height a fitted picture may
// reach: a little more than the area's own height, so a tall picture may grow
// past it before it is made narrower instead. All in twips.
inline constexpr qint32 kPictureAreaWidth = 4100;
inline constexpr qint32 kPictureAreaHeight = 5300;
inline constexpr float kPictureHeightCap = 5500.0f;

// The window is drawn at a zoom, decided once when it is first shown: 1, or
// less where the window would not fit the screen, down to 1 / the screen's
// scale (see windowZoom() in StudyRules.h). Every twips value of this table
// and every font size is multiplied by it. Screens scaled by more than 2 are
// rare: the teacher's check measures texts down to this zoom.
inline constexpr double kSmallestZoom = 0.5;

// The animation prompt, written whenever a word is shown.
inline constexpr QStringView kAnimationPrompt = u"点击播放动画";

// The order of the option buttons within each frame: Tab reaches the selected
// one, the arrow keys step through them in this order.
inline constexpr QLatin1StringView kReadingOptionOrder[] = {
    QLatin1StringView("CheckReadBrowse"), QLatin1StringView("CheckAutoplay"), QLatin1StringView("OptionReadClick")};
inline constexpr QLatin1StringView kDisplayModeOrder[] = {
    QLatin1StringView("OptionEnglish"), QLatin1StringView("OptionChinese"), QLatin1StringView("OptionBoth")};

// The tab order of the focusable controls, each frame's buttons in their order
// (only the selected one of a frame takes the focus by Tab).
inline constexpr QLatin1StringView kTabOrder[] = {
    QLatin1StringView("cmdNext"),         QLatin1StringView("cmdPrev"),         QLatin1StringView("ComboBook"),
    QLatin1StringView("CheckReadBrowse"), QLatin1StringView("CheckAutoplay"),   QLatin1StringView("OptionReadClick"),
    QLatin1StringView("OptionEnglish"),   QLatin1StringView("OptionChinese"),   QLatin1StringView("OptionBoth"),
    QLatin1StringView("CommandNextUnit"), QLatin1StringView("CommandPrevUnit"), QLatin1StringView("ComboUnit")};

// Every control of the window, in the order of creation (containers first).
std::span<const ControlSpec> windowControls();

// The row of one control by name; nullptr if there is none.
const ControlSpec *findControl(QStringView name);

// A rectangle in twips as device-independent pixels at `zoom`, each value
// rounded to the nearest pixel.
QRect twipsToPixels(const QRect &twips, double zoom = 1.0);

} // namespace lexivox::study_window
