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

// Settles, before the application object exists, what Qt's Wayland client
// reads once at its start. Qt 6.4 takes a window whose frame callback is
// 100 ms late for hidden, and a configure it applies meanwhile sends no
// window geometry: the next commit carries the old one, which against a
// maximized configure is a protocol error that ends the program (seen on a
// loaded machine with large windows at 200 %). Without that timeout a
// window waits for its callback instead. A value the user set is kept.
void PrepareWindowSystem();

// Installs, once, the guard of every window of `app` on Wayland: a window of
// fixed size (one whose minimum and maximum sizes are equal when it is
// shown: the program's fixed dialogs, Qt's message boxes) can be maximized,
// and no window's minimum keeps it larger than a maximize or full screen
// gives (at a fractional scale factor the capture window's minimum is the
// whole screen's width, which Qt's window frame then exceeds). Where the
// compositor leaves Qt to frame the windows, message boxes and fixed dialogs
// get the program's own title bar (base/WindowTitleBar.h) with only the
// buttons their flags ask for. Nothing changes on other window systems, where the window manager is told of the
// fixed size and offers no maximize.
void InstallWaylandWindowGuard(QApplication &app);

// True when the guard has taken `window` as one of fixed size (a test's
// look at what the guard saw).
bool IsGuardedFixedWindow(const QWidget *window);

// Shows `window`, a frameless helper window of `owner` (a progress form),
// centred over `owner` on Wayland, where the compositor places every
// toplevel itself: there `window` becomes a popup of `owner`'s window,
// which the compositor puts where asked, relative to `owner`, and which
// takes no focus. Shown anew at each call, so that it follows `owner`.
void ShowCentredPopup(QWidget *window, QWidget *owner);

// Makes `companion` (a window `primary` owns) go with `primary`: hidden while
// `primary` is minimized and shown again when it is restored, if it was
// shown. `minimizedChanged` hears each change (the capture window stops its
// preview meanwhile). While `primary` is shown minimized, the activation of
// any window of the program brings it back: a modal window left minimized
// would block the program with nothing on screen.
void KeepWithWindow(QWidget *primary, QWidget *companion, std::function<void(bool minimized)> minimizedChanged);

}  // namespace base
