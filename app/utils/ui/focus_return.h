#pragma once

class QWidget;

namespace velmora {

// `control` hides for a while (a list for its reload, a button while there is
// nothing to add): when the keyboard focus was on it or inside it, it falls
// to the next control the toolkit finds (the side menu's first button, where
// a Space does harm). Once `control` shows again the focus goes back where it
// was, unless it moved on from where it fell in the meantime.
void returnFocusAfterHide(QWidget *control);

} // namespace velmora
