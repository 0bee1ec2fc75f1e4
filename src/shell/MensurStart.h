#pragma once
#include "shell/StartWin.h"

// The program's own splash: the base splash with the program's picture.
class TMensurStartForm : public TStartForm {
  Q_OBJECT
public:
  explicit TMensurStartForm(QWidget *parent = nullptr);
};

extern TMensurStartForm *MensurStartForm;
