#pragma once
#include "shell/PlatformBundle.h"

// Creates the program's windows once, in their fixed order: the main window
// first, the capture window before the camera settings window (which applies
// stored settings to the capture window's device when it is created).
// `platform` is how they reach the machine (the program gives the real one,
// a test its fakes); the main window keeps it for the windows that open a
// device when the user asks. No device is opened here.
void CreateWindows(const PlatformBundle &platform = PlatformBundle::Real());
// Destroys them all, in an explicit order: first every worker thread is
// stopped (no thread may deliver into a window that is going), then the
// windows in the reverse of their creation order, the main window last; the
// global pointers are cleared as each goes.
void DestroyWindows();
