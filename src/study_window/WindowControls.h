#pragma once

#include <QHash>
#include <QString>

#include <QStringList>

class QButtonGroup;
class QComboBox;
class QStyle;
class QWidget;

namespace lexivox::study_window {

// Builds every control of the layout table as a child of `window` (or of the
// frame the table puts it in): its kind, name, font, place and caption, and
// what the table does not say (the kinds' defaults). By name.
QHash<QString, QWidget *> buildWindowControls(QWidget *window);

// Only the selected button of a frame is reached by Tab; the arrow keys move
// between the buttons of the frame.
void followSelection(QButtonGroup *group);

// A style whose option buttons' round indicator is drawn at `zoom`; the
// caller owns it.
QStyle *zoomedIndicatorStyle(double zoom);

// Fills a book or unit list, leaving it without a selection and its field
// cleared, with no signal.
void fillList(QComboBox *list, const QStringList &entries);
// Selects the entry at `index` with no signal; false when there is no such
// entry or it is selected already.
bool selectEntry(QComboBox *list, int index);

} // namespace lexivox::study_window
