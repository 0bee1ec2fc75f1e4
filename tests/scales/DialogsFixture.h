#pragma once
// The scale list, the scale editor and the three calibration windows, made as
// the program entry makes them, over a catalogue of the test's own.

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include "scales/CalRezData.h"
#include "scales/KalWin.h"
#include "scales/KalkDlg.h"
#include "scales/MSTDLG.h"
#include "scales/MastWidgets.h"
#include "scales/MastabDialog.h"
#include "scales/Mastmetods.h"
#include "scales/ModalResult.h"
#include "support/ScaleFixtures.h"
#include "support/TestSupport.h"

class DialogsTest : public ::testing::Test {
 protected:
  MastBase base;

  void SetUp() override {
    base.SetDefaults();
    MastForm = new TMastForm;
    MstDialog = new TMstDialog;
    KalibWin = new TKalibWin;
    KalkMastDialog = new TKalkMastDialog;
    CalibrStatForm = new TCalibrStatForm;
    // The offscreen screen is small; the calibration window gets a size of
    // its own instead of the whole screen.
    KalibWin->setWindowState(Qt::WindowNoState);
    KalibWin->setGeometry(40, 40, 700, 500);
    MastForm->Base = &base;
  }

  void TearDown() override {
    delete CalibrStatForm;
    delete KalkMastDialog;
    delete KalibWin;
    delete MstDialog;
    delete MastForm;
    CalibrStatForm = nullptr;
    KalkMastDialog = nullptr;
    KalibWin = nullptr;
    MstDialog = nullptr;
    MastForm = nullptr;
  }

  static ScaleEntry Entry(const QString &name, float unitsPerPixel, int unitCode, float bar = 100.0f) {
    return immtest::MakeScale(name, unitsPerPixel, unitCode, bar);
  }

  // Opens the list dialog as the main window does, but without waiting for
  // it, so the test can press its buttons.
  void openList() {
    FillScaleGrid(base, MastForm->MastGrid);
    MastForm->show();
    QApplication::processEvents();
  }

  // Which buttons are enabled, in tool bar order: Add, Edit, Delete, Up,
  // Down, sort up, sort down, Close ("1" enabled, "0" disabled).
  static QString ButtonStates() {
    QString s;
    for (QToolButton *b : {MastForm->AddMastButton, MastForm->EditMastButton, MastForm->DelMastButton,
                           MastForm->UpButton, MastForm->DnButton, MastForm->UpSortButton,
                           MastForm->DnSortButton, MastForm->CloseButton})
      s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
  }

  QStringList Names() const {
    QStringList names;
    for (int i = 0; i < base.Count; ++i) names << base.Items[size_t(i)].NameText();
    return names;
  }
};
