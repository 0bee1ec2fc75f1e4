#pragma once
// What the program's windows need of the window system beyond Qt's own:
// on Wayland a compositor may maximize or full-screen any window, and it ends
// the connection of a client whose surface then keeps another size. A window
// of fixed size there takes the size it is given (its contents keep their
// place) and its own size again when the compositor restores it. Refusing
// the state from the client races the compositor: a frame at the fixed size
// before its next configure is the same protocol error.

#include <functional>

class QApplication;
class QWidget;

namespace base {

// True when the program is a native Wayland client.
bool OnWayland();

// Installs, once, the guard of every fixed-size window of `app` (one whose
// minimum and maximum sizes are equal when it is shown: the program's fixed
// dialogs, Qt's message boxes). Nothing changes on other window systems,
// where the window manager is told of the fixed size and offers no maximize.
void InstallFixedWindowGuard(QApplication &app);

// True when the guard has taken `window` as one of fixed size (a test's
// look at what the guard saw).
bool IsGuardedFixedWindow(const QWidget *window);

// Makes `companion` (a window `primary` owns) go with `primary`: hidden while
// `primary` is minimized and shown again when it is restored, if it was
// shown. `minimizedChanged` hears each change (the capture window stops its
// preview meanwhile). While `primary` is shown minimized, the activation of
// any window of the program brings it back: a modal window left minimized
// would block the program with nothing on screen.
void KeepWithWindow(QWidget *primary, QWidget *companion, std::function<void(bool minimized)> minimizedChanged);

}  // namespace base
