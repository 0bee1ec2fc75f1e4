#pragma once
// Creates the program's windows once, in their fixed order: the main window
// first, the capture window before the camera settings window (which applies
// stored settings to the capture window's device when it is created).
void CreateWindows();
// Destroys them all (the main window owns the others) and clears their
// global pointers.
void DestroyWindows();
