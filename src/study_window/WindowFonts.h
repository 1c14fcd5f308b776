#pragma once

#include "study_window/WindowLayout.h"

#include <QFont>
#include <QStringList>

// The window's fonts on this system. The window names three fonts, "Arial",
// "楷体_GB2312" and "Dotum"; each maps to a list of families whose first face
// with Chinese glyphs has every character the window's captions need, so the
// Chinese of a caption comes from one face and is found without Qt's search
// through the installed fonts. Qt Gui only.
namespace lexivox::study_window {

// The families that show a legacy font name, in the order Qt tries them
// (empty for a name the window does not use).
QStringList fontFamiliesFor(QStringView legacyFamily);

// Registers the lists above as Qt's font substitutions, for text that names a
// legacy font itself (windowFont does not need them). Idempotent; cheap.
void installWindowFonts();

// The font of a row of the layout table, as the window's control has it: the
// families that show its legacy name set on the font itself (the name alone
// for one the window does not use), the point size (times the window's
// zoom), regular weight, upright.
QFont windowFont(const FontSpec &spec, double zoom = 1.0);

} // namespace lexivox::study_window
