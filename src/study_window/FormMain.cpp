#include "study_window/FormMain.h"
#include "core/LibraryLayout.h"

#include "scrambler/LibraryFiles.h"
#include "study_window/PictureFit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace lexivox::study_window {

namespace {

const QString kAnimationPrompt = QStringLiteral("点击播放动画");
const QString kKaiFamily = QStringLiteral("楷体_GB2312");

// Client area of the window, in twips.
constexpr int kClientWidth = 15240;
constexpr int kClientHeight = 10365;

QFont namedFont(const QString &family, double pointSize)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

void placeInTwips(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

template <typename Widget> Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1StringView(name));
    return widget;
}

// Labels are opaque with the button face behind the text, whatever the
// window's own background.
void paintLabel(QLabel *label, Qt::Alignment alignment, bool highlightText)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    if (highlightText)
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->setAlignment(alignment | Qt::AlignTop);
    // Text that needs more room wraps at spaces and is cut off at the edges.
    label->setWordWrap(true);
}

QPushButton *commandButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = named(new QPushButton(caption, parent), name);
    // A push button outside a dialog ignores Enter unless it is auto-default;
    // the learner expects Enter to press the focused button, as Space does.
    button->setAutoDefault(true);
    return button;
}

QComboBox *dropDownCombo(QWidget *parent, const char *name)
{
    auto *combo = named(new QComboBox(parent), name);
    combo->setEditable(true);
    // Typing in the text field and pressing Enter must not add an entry.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

// Only the selected button of a frame is reached by Tab; the arrow keys move
// between the buttons of the frame.
void followSelection(QButtonGroup *group)
{
    const auto buttons = group->buttons();
    for (QAbstractButton *button : buttons)
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace

FormMain::FormMain(library::WordLibrary &library, audio::WaveAudioDevice &device, QWidget *parent)
    : QWidget(parent), m_library(library), m_device(device)
{
    installFontSubstitutions();
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Lexivox"));
    setWindowIcon(QIcon(QStringLiteral(":/study_window/lexivox-icon.png")));
    setFont(namedFont(QStringLiteral("Arial"), 9.75));
    resize(twipsToPixels(kClientWidth), twipsToPixels(kClientHeight));

    createControls();
    setTabOrderOfControls();
    m_cmdNext->setFocus();

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &FormMain::noteFocusWindow);
    m_Timer1->start();
}

FormMain::~FormMain() = default;

void FormMain::installFontSubstitutions()
{
    // insertSubstitution adds a name only once, so repeating this is harmless.
    QFont::insertSubstitution(kKaiFamily, QStringLiteral("AR PL KaitiM GB"));
    QFont::insertSubstitution(QStringLiteral("Dotum"), QStringLiteral("Baekmuk Dotum"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}

void FormMain::createControls()
{
    const QFont arial12 = namedFont(QStringLiteral("Arial"), 12);
    const QFont kai = namedFont(kKaiFamily, 10.5);

    m_Label3 = named(new QLabel(QStringLiteral("点击图片或单词听读"), this), "Label3");
    placeInTwips(m_Label3, 11040, 360, 2655, 255);
    paintLabel(m_Label3, Qt::AlignLeft, false);

    m_LabelEnglish = named(new ClickableLabel(this), "LabelEnglish");
    m_LabelEnglish->setText(QStringLiteral("qqqqqqqqqqqqq"));
    m_LabelEnglish->setFont(namedFont(QStringLiteral("Arial"), 60));
    placeInTwips(m_LabelEnglish, 3000, 840, 7335, 1935);
    paintLabel(m_LabelEnglish, Qt::AlignHCenter, true);

    m_LabelChinese = named(new ClickableLabel(this), "LabelChinese");
    m_LabelChinese->setText(QStringLiteral("Label2"));
    m_LabelChinese->setFont(namedFont(kKaiFamily, 42));
    placeInTwips(m_LabelChinese, 3000, 3120, 7335, 855);
    paintLabel(m_LabelChinese, Qt::AlignHCenter, true);
    m_LabelChinese->hide();

    m_Image1 = named(new PictureImage(this), "Image1");
    m_Image1->move(twipsToPixels(10560), twipsToPixels(840));
    m_Image1->setTwipsWidth(4095);
    m_Image1->setTwipsHeight(5295);

    m_LabelAnimation = named(new ClickableLabel(this), "LabelAnimation");
    m_LabelAnimation->setText(kAnimationPrompt);
    m_LabelAnimation->setFont(namedFont(QStringLiteral("Dotum"), 48));
    placeInTwips(m_LabelAnimation, 4680, 6480, 5895, 975);
    paintLabel(m_LabelAnimation, Qt::AlignLeft, false);

    m_Label1 = named(new QLabel(QStringLiteral("选择教材:"), this), "Label1");
    m_Label1->setFont(arial12);
    placeInTwips(m_Label1, 360, 4560, 1695, 255);
    paintLabel(m_Label1, Qt::AlignLeft, false);

    m_ComboBook = dropDownCombo(this, "ComboBook");
    m_ComboBook->setFont(arial12);
    m_ComboBook->setEditText(QStringLiteral("教材"));
    placeInTwips(m_ComboBook, 360, 5040, 4095, 390);

    m_Label2 = named(new QLabel(QStringLiteral("选择课文:"), this), "Label2");
    m_Label2->setFont(arial12);
    placeInTwips(m_Label2, 360, 5760, 1095, 255);
    paintLabel(m_Label2, Qt::AlignLeft, false);

    m_ComboUnit = dropDownCombo(this, "ComboUnit");
    placeInTwips(m_ComboUnit, 360, 6120, 4095, 360);

    m_CommandPrevUnit = commandButton(this, "CommandPrevUnit", QStringLiteral("上一单元"));
    placeInTwips(m_CommandPrevUnit, 720, 6720, 1215, 495);
    m_CommandNextUnit = commandButton(this, "CommandNextUnit", QStringLiteral("下一单元"));
    placeInTwips(m_CommandNextUnit, 2520, 6720, 1215, 495);

    m_cmdPrev = commandButton(this, "cmdPrev", QStringLiteral("上一个"));
    m_cmdPrev->setFont(kai);
    placeInTwips(m_cmdPrev, 10920, 6600, 1335, 615);
    m_cmdNext = commandButton(this, "cmdNext", QStringLiteral("下一个"));
    m_cmdNext->setFont(kai);
    placeInTwips(m_cmdNext, 12960, 6600, 1335, 615);

    m_Frame1 = named(new QGroupBox(this), "Frame1");
    m_Frame1->setFocusPolicy(Qt::NoFocus);
    placeInTwips(m_Frame1, 360, 600, 2415, 1815);
    m_Frame2 = named(new QGroupBox(this), "Frame2");
    m_Frame2->setFocusPolicy(Qt::NoFocus);
    placeInTwips(m_Frame2, 360, 2520, 2415, 1815);

    m_CheckAutoplay = named(new QRadioButton(QStringLiteral("自动播放"), m_Frame1), "CheckAutoplay");
    placeInTwips(m_CheckAutoplay, 360, 360, 1455, 495);
    m_CheckReadBrowse = named(new QRadioButton(QStringLiteral("换词时朗读"), m_Frame1), "CheckReadBrowse");
    placeInTwips(m_CheckReadBrowse, 360, 900, 1575, 375);
    m_OptionReadClick = named(new QRadioButton(QStringLiteral("点击图片朗读"), m_Frame1), "OptionReadClick");
    placeInTwips(m_OptionReadClick, 360, 1320, 1815, 375);
    m_OptionReadClick->setChecked(true);
    m_readingOptions = named(new QButtonGroup(this), "readingOptions");
    m_readingOptions->addButton(m_CheckReadBrowse);
    m_readingOptions->addButton(m_CheckAutoplay);
    m_readingOptions->addButton(m_OptionReadClick);

    m_OptionEnglish = named(new QRadioButton(QStringLiteral("英文"), m_Frame2), "OptionEnglish");
    placeInTwips(m_OptionEnglish, 360, 360, 1455, 375);
    m_OptionEnglish->setChecked(true);
    m_OptionChinese = named(new QRadioButton(QStringLiteral("中文"), m_Frame2), "OptionChinese");
    placeInTwips(m_OptionChinese, 360, 840, 1335, 375);
    m_OptionBoth = named(new QRadioButton(QStringLiteral("中英文"), m_Frame2), "OptionBoth");
    placeInTwips(m_OptionBoth, 360, 1320, 1695, 375);
    m_displayModes = named(new QButtonGroup(this), "displayModes");
    m_displayModes->addButton(m_OptionEnglish);
    m_displayModes->addButton(m_OptionChinese);
    m_displayModes->addButton(m_OptionBoth);

    for (QButtonGroup *group : {m_readingOptions, m_displayModes}) {
        followSelection(group);
        connect(group, &QButtonGroup::buttonToggled, this, [group] { followSelection(group); });
    }

    // The measuring box: never shown; it takes the size of each picture.
    m_Picture1 = named(new QLabel(this), "Picture1");
    m_Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_Picture1->setLineWidth(1);
    placeInTwips(m_Picture1, 6360, 4560, 1695, 1455);
    m_Picture1->hide();

    m_Timer1 = named(new QTimer(this), "Timer1");
    m_Timer1->setInterval(3000);
    m_Timer2 = named(new QTimer(this), "Timer2");
    m_Timer2->setInterval(500);

    connect(m_cmdNext, &QPushButton::clicked, this, &FormMain::onCmdNextClick);
    connect(m_cmdPrev, &QPushButton::clicked, this, &FormMain::onCmdPrevClick);
    connect(m_LabelEnglish, &ClickableLabel::clicked, this, &FormMain::onLabelEnglishClick);
    connect(m_LabelChinese, &ClickableLabel::clicked, this, &FormMain::onLabelChineseClick);
    connect(m_Image1, &PictureImage::clicked, this, &FormMain::onImage1Click);
    connect(m_LabelAnimation, &ClickableLabel::clicked, this, &FormMain::onLabelAnimationClick);
    connect(m_OptionEnglish, &QRadioButton::clicked, this, &FormMain::onOptionEnglishClick);
    connect(m_OptionChinese, &QRadioButton::clicked, this, &FormMain::onOptionChineseClick);
    connect(m_OptionBoth, &QRadioButton::clicked, this, &FormMain::onOptionBothClick);
    connect(m_Timer1, &QTimer::timeout, this, &FormMain::onTimer1Tick);
    connect(m_Timer2, &QTimer::timeout, this, &FormMain::onTimer2Tick);
}

void FormMain::setTabOrderOfControls()
{
    const QWidget *order[] = {m_cmdNext,       m_cmdPrev,         m_ComboBook,       m_CheckReadBrowse,
                              m_CheckAutoplay, m_OptionReadClick, m_OptionEnglish,   m_OptionChinese,
                              m_OptionBoth,    m_CommandNextUnit, m_CommandPrevUnit, m_ComboUnit};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget *>(order[i - 1]), const_cast<QWidget *>(order[i]));
}

void FormMain::LoadWordPic()
{
    if (auto error = m_library.selectCurrentWord())
        emit libraryFailed(error->message);
    // A new word ends a running animation, so its prompt is never extended.
    m_Timer2->stop();

    m_Image1->hide();
    const QString &english = m_library.currentEnglish();
    m_LabelEnglish->setText(english);
    m_LabelChinese->setText(m_library.currentChinese());
    m_LabelAnimation->setText(kAnimationPrompt);

    QString picturePath;
    if (m_library.wordCount() > 0 && scrambler::isSafeMediaName(english))
        picturePath = m_library.files().findWordPicture(english);
    m_Image1->setTwipsHeight(static_cast<float>(m_imageheight));
    m_Image1->setTwipsWidth(static_cast<float>(m_imagewidth));

    // A file that can't be decoded counts as no picture.
    QImage picture;
    if (!picturePath.isEmpty()) {
        QImageReader reader(picturePath);
        reader.setAutoTransform(true);
        picture = reader.read();
    }
    if (!picture.isNull() && picture.width() > 0) {
        const int border = m_Picture1->frameWidth();
        m_Picture1->resize(picture.width() + 2 * border, picture.height() + 2 * border);
        // The proportions come from the picture itself, not from the box's
        // outer size, whose border thickness depends on the style.
        const double ratio = static_cast<double>(picture.height()) / picture.width();
        const PictureSize fitted = fitPicture(m_Image1->twipsWidth(), m_Image1->twipsHeight(), ratio);
        m_Image1->setTwipsHeight(fitted.height);
        m_Image1->setTwipsWidth(fitted.width);
        m_Image1->setPicture(picture);
    } else {
        m_Image1->clearPicture();
    }
    m_Image1->show();
}

void FormMain::playCurrentWord()
{
    const QString &english = m_library.currentEnglish();
    if (m_library.wordCount() < 1 || !scrambler::isSafeMediaName(english)) {
        closeAudioDevice();
        return;
    }
    QString path = m_library.files().findWordVoice(english);
    if (path.isEmpty()) {
        // No recording: the device is given the name the file would have and
        // stays silent.
        path =
            m_library.files().libraryFolder() + QLatin1Char('/') + layout::kVoiceFolder + QLatin1Char('/') + english + layout::kVoiceExtension.toUpper();
    }
    audio::playAudioFile(m_device, path);
}

void FormMain::closeAudioDevice()
{
    audio::closeAudioDevice(m_device);
}

void FormMain::onCmdNextClick()
{
    closeAudioDevice();
    const qint16 count = m_library.wordCount();
    if (count < 1)
        return;
    const qint16 word = m_library.currentWord();
    m_library.setCurrentWord(word < count ? static_cast<qint16>(word + 1) : qint16(1));
    LoadWordPic();
    if (m_CheckReadBrowse->isChecked())
        playCurrentWord();
}

void FormMain::onCmdPrevClick()
{
    closeAudioDevice();
    const qint16 count = m_library.wordCount();
    if (count < 1)
        return;
    const qint16 word = m_library.currentWord();
    m_library.setCurrentWord(word > 1 ? static_cast<qint16>(word - 1) : count);
    LoadWordPic();
    if (m_CheckReadBrowse->isChecked())
        playCurrentWord();
}

void FormMain::onLabelEnglishClick()
{
    playCurrentWord();
}

void FormMain::onLabelChineseClick()
{
    playCurrentWord();
}

void FormMain::onImage1Click()
{
    playCurrentWord();
}

void FormMain::onLabelAnimationClick()
{
    m_LabelAnimation->setText(QString());
    m_Timer2->start();
    m_iWordAnimation = 1;
    playCurrentWord();
}

void FormMain::onTimer2Tick()
{
    const QString &english = m_library.currentEnglish();
    if (m_iWordAnimation > english.size()) {
        m_Timer2->stop();
        return;
    }
    const qsizetype at = m_iWordAnimation - 1;
    // A character outside the Basic Multilingual Plane takes two UTF-16 units;
    // write it out whole.
    const qsizetype length = english.at(at).isHighSurrogate() && at + 1 < english.size() ? 2 : 1;
    m_LabelAnimation->setText(m_LabelAnimation->text() + english.mid(at, length));
    m_iWordAnimation = static_cast<qint16>(m_iWordAnimation + length);
}

void FormMain::onOptionEnglishClick()
{
    m_LabelChinese->setVisible(m_OptionChinese->isChecked());
    m_LabelEnglish->setVisible(m_OptionEnglish->isChecked());
}

void FormMain::onOptionChineseClick()
{
    m_LabelChinese->setVisible(m_OptionChinese->isChecked());
    m_LabelEnglish->setVisible(m_OptionEnglish->isChecked());
}

void FormMain::onOptionBothClick()
{
    m_LabelChinese->setVisible(!m_OptionChinese->isChecked());
    m_LabelEnglish->setVisible(!m_OptionEnglish->isChecked());
}

void FormMain::onTimer1Tick()
{
    if (!m_CheckAutoplay->isChecked())
        return;
    onCmdNextClick();
    // The English text's click speaks the new word, shown or not.
    onLabelEnglishClick();
}

bool FormMain::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && m_otherWindowWasActive) {
        m_otherWindowWasActive = false;
        emit activated();
    }
    return QWidget::event(event);
}

void FormMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownBefore)
        return;
    m_shownBefore = true;
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    emit activated();
}

void FormMain::closeEvent(QCloseEvent *event)
{
    emit unloading();
    event->accept();
}

// Qt also activates the window when a message box closes or the learner comes
// back from another program; only a return from another window of this
// program counts as the window's Activate.
void FormMain::noteFocusWindow(QWindow *window)
{
    if (!window || window == windowHandle())
        return;
    if (window->type() != Qt::Window && window->type() != Qt::Dialog)
        return;
    const auto topLevels = QApplication::topLevelWidgets();
    for (QWidget *widget : topLevels) {
        if (widget->windowHandle() == window) {
            if (!qobject_cast<QMessageBox *>(widget))
                m_otherWindowWasActive = true;
            return;
        }
    }
}

} // namespace lexivox::study_window
