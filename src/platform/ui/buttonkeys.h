#pragma once

namespace ui {

// Enter (either key) on a focused push or tool button presses it, in every
// window, as Space does. Most windows take the dialog's default button away
// so that Enter in an entry box can move on, which had left Enter on a
// button doing nothing. Installed once for the whole program.
void enterPressesFocusedButton();

}  // namespace ui
