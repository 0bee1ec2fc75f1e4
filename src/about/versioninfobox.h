#pragma once
// The message box of TVersionInfo, kept apart from the component so that the
// component itself needs no widgets.

class QWidget;
class TVersionInfo;

// Shows GetAboutBoxString in an information box with an OK button.
void ShowAboutBox(const TVersionInfo &Info, QWidget *Parent = nullptr);
