#pragma once

#include "authoring/CheckReport.h"
#include "authoring/LibraryContent.h"

// Whether each library text fits the control of the study window that shows
// it, measured with the window's own fonts, control sizes and word wrap (the
// layout table FormMain is built from), at the window's own size and at the
// smallest zoom it is drawn at on a scaled screen, where fonts and controls do
// not shrink quite alike: a text that comes within 5 % of its control's edge
// there is warned about too. Needs a QGuiApplication (offscreen is enough);
// without one nothing is measured.
namespace lexivox::authoring {

void checkTextFit(const LibraryContent &content, CheckReport &report);

} // namespace lexivox::authoring
