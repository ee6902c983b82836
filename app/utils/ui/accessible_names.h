#pragma once

class QWidget;

namespace velmora {

// Assistive tools read a control by its accessible name, which the toolkit
// takes from a button's text and nothing else: an icon button (the back
// arrow, the magnifier, the round +) and a field without a caption would read
// as nothing. From here on `widget`, when it is one, is named by what the
// screen shows for it: an icon button by its tool tip (following it when it
// changes), a field by its placeholder. A name given by hand stays.
void nameByWhatItShows(QWidget *widget);

} // namespace velmora
