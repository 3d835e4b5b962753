#pragma once

class QWidget;

namespace ui {

// A window manager may give a modal window a minimise button whatever the
// window asks for (openbox gives every dialog one). Minimised, such a
// window takes the whole program out of sight, with nothing on a bare
// screen to bring it back, while it still holds every window: from here on
// it comes straight back instead.
void keepInSight(QWidget* window);

}  // namespace ui
