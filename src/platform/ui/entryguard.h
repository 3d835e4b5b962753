#pragma once

// What no entry box takes from elsewhere: a NUL, which no value can hold (it
// would end the statement the value is written into), and a line break,
// which a box of one line can't show. Typed or brought into any line edit or
// editable combo box of the program by any kind of paste or by a drop, a NUL
// is dropped and each line break becomes one space, the rest kept. The text
// is put into the box as the paste would put it; the clipboard, which other
// programs share, stays as it is.
namespace ui {

// Once, after the application object is made.
void dropNulInEntryBoxes();

}  // namespace ui
