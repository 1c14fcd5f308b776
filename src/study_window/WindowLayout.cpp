#include "study_window/WindowLayout.h"

#include "study_window/PictureFit.h"

#include <array>

namespace lexivox::study_window {

namespace {

using enum ControlKind;
using enum ControlContent;

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kNone = {};
constexpr FontSpec kArial12{kArialFamily, 12};
constexpr QLatin1StringView kWindow;
constexpr QLatin1StringView kFrame1("Frame1");
constexpr QLatin1StringView kFrame2("Frame2");

using L = QLatin1StringView;

// clang-format off
constexpr std::array kControls{
    //          name                   kind           container caption                 left   top    width height  font                           alignment wrap   visible content
    ControlSpec{L("Label3"),          Label,         kWindow,  u"点击图片或单词听读",    {11040,  360, 2655,  255}, kWindowFont,                   kLeft,    true,  true,  FixedCaption},
    ControlSpec{L("LabelEnglish"),    Label,         kWindow,  u"qqqqqqqqqqqqq",        { 3000,  840, 7335, 1935}, {kArialFamily, 60},            kCentred, true,  true,  EnglishText},
    ControlSpec{L("LabelChinese"),    Label,         kWindow,  u"Label2",               { 3000, 3120, 7335,  855}, {kKaiFamily, 42},              kCentred, true,  false, ChineseText},
    ControlSpec{L("Image1"),          Image,         kWindow,  {},                      {10560,  840, 4095, 5295}, kWindowFont,                   kNone,    false, true,  Picture},
    ControlSpec{L("LabelAnimation"),  Label,         kWindow,  kAnimationPrompt,        { 4680, 6480, 5895,  975}, {kDotumFamily, 48},            kLeft,    true,  true,  WordAnimation},
    ControlSpec{L("Label1"),          Label,         kWindow,  u"选择教材:",             {  360, 4560, 1695,  255}, kArial12,                      kLeft,    true,  true,  FixedCaption},
    ControlSpec{L("ComboBook"),       ComboBox,      kWindow,  u"教材",                  {  360, 5040, 4095,  390}, kArial12,                      kNone,    false, true,  BookNames},
    ControlSpec{L("Label2"),          Label,         kWindow,  u"选择课文:",             {  360, 5760, 1095,  255}, kArial12,                      kLeft,    true,  true,  FixedCaption},
    ControlSpec{L("ComboUnit"),       ComboBox,      kWindow,  {},                      {  360, 6120, 4095,  360}, kWindowFont,                   kNone,    false, true,  UnitCaptions},
    ControlSpec{L("CommandPrevUnit"), CommandButton, kWindow,  u"上一单元",              {  720, 6720, 1215,  495}, kWindowFont,                   kNone,    false, true,  FixedCaption},
    ControlSpec{L("CommandNextUnit"), CommandButton, kWindow,  u"下一单元",              { 2520, 6720, 1215,  495}, kWindowFont,                   kNone,    false, true,  FixedCaption},
    ControlSpec{L("cmdPrev"),         CommandButton, kWindow,  u"上一个",                {10920, 6600, 1335,  615}, {kKaiFamily, 10.5},            kNone,    false, true,  FixedCaption},
    ControlSpec{L("cmdNext"),         CommandButton, kWindow,  u"下一个",                {12960, 6600, 1335,  615}, {kKaiFamily, 10.5},            kNone,    false, true,  FixedCaption},
    ControlSpec{L("Frame1"),          Frame,         kWindow,  {},                      {  360,  600, 2415, 1815}, kWindowFont,                   kNone,    false, true,  Nothing},
    ControlSpec{L("Frame2"),          Frame,         kWindow,  {},                      {  360, 2520, 2415, 1815}, kWindowFont,                   kNone,    false, true,  Nothing},
    ControlSpec{L("CheckAutoplay"),   OptionButton,  kFrame1,  u"自动播放",              {  360,  360, 1455,  495}, kWindowFont,                   kNone,    false, true,  FixedCaption},
    ControlSpec{L("CheckReadBrowse"), OptionButton,  kFrame1,  u"换词时朗读",            {  360,  900, 1575,  375}, kWindowFont,                   kNone,    false, true,  FixedCaption},
    ControlSpec{L("OptionReadClick"), OptionButton,  kFrame1,  u"点击图片朗读",          {  360, 1320, 1815,  375}, kWindowFont,                   kNone,    false, true,  FixedCaption},
    ControlSpec{L("OptionEnglish"),   OptionButton,  kFrame2,  u"英文",                  {  360,  360, 1455,  375}, kWindowFont,                   kNone,    false, true,  FixedCaption},
    ControlSpec{L("OptionChinese"),   OptionButton,  kFrame2,  u"中文",                  {  360,  840, 1335,  375}, kWindowFont,                   kNone,    false, true,  FixedCaption},
    ControlSpec{L("OptionBoth"),      OptionButton,  kFrame2,  u"中英文",                {  360, 1320, 1695,  375}, kWindowFont,                   kNone,    false, true,  FixedCaption},
    // The measuring box of the picture: never shown.
    ControlSpec{L("Picture1"),        PictureBox,    kWindow,  {},                      { 6360, 4560, 1695, 1455}, kWindowFont,                   kNone,    false, false, Nothing},
};
// clang-format on

} // namespace

std::span<const ControlSpec> windowControls()
{
    return kControls;
}

const ControlSpec *findControl(QStringView name)
{
    for (const ControlSpec &control : kControls) {
        if (name == control.name)
            return &control;
    }
    return nullptr;
}

QRect twipsToPixels(const QRect &twips, double zoom)
{
    return {twipsToPixels(twips.x(), zoom), twipsToPixels(twips.y(), zoom), twipsToPixels(twips.width(), zoom),
            twipsToPixels(twips.height(), zoom)};
}

} // namespace lexivox::study_window
