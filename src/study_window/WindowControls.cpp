#include "study_window/WindowControls.h"

#include "study_window/ClickableWidgets.h"
#include "study_window/PictureFit.h"
#include "study_window/WindowFonts.h"
#include "study_window/WindowLayout.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <cmath>

namespace lexivox::study_window {

namespace {

// Labels are opaque with the button face behind the text, whatever the
// window's own background; the word's two texts are in the highlight colour.
// A label shows its text as it is: a library text is never taken for markup.
void paintLabel(QLabel *label, const ControlSpec &spec)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    if (spec.content == ControlContent::EnglishText || spec.content == ControlContent::ChineseText)
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(spec.alignment);
    // Text that needs more room wraps at spaces and is cut off at the edges.
    label->setWordWrap(spec.wordWrap);
}

QPushButton *commandButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    // A push button outside a dialog ignores Enter unless it is auto-default;
    // the learner expects Enter to press the focused button, as Space does.
    button->setAutoDefault(true);
    return button;
}

QComboBox *dropDownCombo(const QString &text, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    // Typing in the text field and pressing Enter must not add an entry.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Typed text never chooses an entry: no completion, and a finished edit
    // (Enter, Tab, focus loss) whose text matches an entry does not select it,
    // which QComboBox does on its line edit's editingFinished. Only a choice
    // from the popup or by the arrow keys selects.
    combo->setCompleter(nullptr);
    QObject::disconnect(combo->lineEdit(), &QLineEdit::editingFinished, combo, nullptr);
    if (!text.isEmpty())
        combo->setEditText(text);
    return combo;
}

QWidget *createControl(const ControlSpec &spec, QWidget *parent)
{
    const QString caption = spec.caption.toString();
    switch (spec.kind) {
    case ControlKind::Label:
        if (spec.content == ControlContent::FixedCaption)
            return new QLabel(caption, parent);
        else {
            auto *label = new ClickableLabel(parent);
            label->setText(caption);
            return label;
        }
    case ControlKind::Image: {
        auto *image = new PictureImage(parent);
        image->move(twipsToPixels(spec.twips.x()), twipsToPixels(spec.twips.y()));
        image->setTwipsWidth(static_cast<float>(spec.twips.width()));
        image->setTwipsHeight(static_cast<float>(spec.twips.height()));
        return image;
    }
    case ControlKind::ComboBox:
        return dropDownCombo(caption, parent);
    case ControlKind::CommandButton:
        return commandButton(caption, parent);
    case ControlKind::Frame: {
        auto *frame = new QGroupBox(parent);
        frame->setFocusPolicy(Qt::NoFocus);
        return frame;
    }
    case ControlKind::OptionButton:
        return new QRadioButton(caption, parent);
    case ControlKind::PictureBox: {
        auto *box = new QLabel(parent);
        box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        box->setLineWidth(1);
        box->setTextFormat(Qt::PlainText);
        return box;
    }
    }
    Q_UNREACHABLE();
}

// The style's round indicator of an option button has a fixed size, taller
// than the button's row below a zoom of about 0.6: at a zoom it is as much
// smaller as the rest of the window.
class ZoomedIndicatorStyle : public QProxyStyle
{
public:
    explicit ZoomedIndicatorStyle(double zoom) : m_zoom(zoom) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight)
            return static_cast<int>(std::lround(size * m_zoom));
        return size;
    }

private:
    double m_zoom;
};

} // namespace

QHash<QString, QWidget *> buildWindowControls(QWidget *window)
{
    QHash<QString, QWidget *> built;
    for (const ControlSpec &spec : windowControls()) {
        QWidget *container = spec.container.isEmpty() ? window : built.value(QString(spec.container));
        Q_ASSERT(container);
        QWidget *widget = createControl(spec, container);
        widget->setObjectName(spec.name);
        if (spec.font.family != kWindowFont.family || spec.font.points != kWindowFont.points)
            widget->setFont(windowFont(spec.font));
        widget->setGeometry(twipsToPixels(spec.twips));
        if (auto *label = qobject_cast<QLabel *>(widget); label && spec.kind == ControlKind::Label)
            paintLabel(label, spec);
        if (!spec.visibleAtStart)
            widget->hide();
        built.insert(QString(spec.name), widget);
    }
    return built;
}

void followSelection(QButtonGroup *group)
{
    const auto buttons = group->buttons();
    for (QAbstractButton *button : buttons)
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

QStyle *zoomedIndicatorStyle(double zoom)
{
    return new ZoomedIndicatorStyle(zoom);
}

// Signals stay blocked: clear() and the first addItem() would otherwise
// announce index changes, and the first item would be selected by itself.
// A list that holds these entries already (the first Activate fills the unit
// list for the book that its book selection then fills it for again) keeps
// them; else one insertion for the whole list: a book may have thousands of
// units.
void fillList(QComboBox *list, const QStringList &entries)
{
    const QSignalBlocker blocker(list);
    bool same = list->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = list->itemText(i) == entries.at(i);
    if (same) {
        list->setCurrentIndex(-1);
        list->clearEditText();
        return;
    }
    list->clear();
    list->addItems(entries);
    list->setCurrentIndex(-1);
}

bool selectEntry(QComboBox *list, int index)
{
    if (index < 0 || index >= list->count() || index == list->currentIndex())
        return false;
    const QSignalBlocker blocker(list);
    list->setCurrentIndex(index);
    return true;
}

} // namespace lexivox::study_window
