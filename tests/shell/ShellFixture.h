#pragma once
// A main window in a fresh program folder, with the windows it calls.

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "about/AboutMensurDialog.h"
#include "scales/CalRezData.h"
#include "support/FakePlatform.h"
#include "workspace/ImageControl.h"
#include "scales/KalWin.h"
#include "scales/KalkDlg.h"
#include "scales/MSTDLG.h"
#include "scales/MastabDialog.h"
#include "workspace/LoadImWin.h"
#include "shell/MainWind.h"
#include "measure/MensurRezWind.h"
#include "shell/PRERPINTDLG.h"
#include "support/TestSupport.h"
#include "shell/WindowOrder.h"

class MainWindowTest : public ::testing::Test {
protected:
  QString home;
  FakePlatform platform;  // outlives the windows (TearDown destroys them)

  // Call before createWindow() to prepare the program folder.
  void SetUp() override { home = immtest::freshProgramFolder() + QLatin1Char('/'); }

  void createWindow(QSize size = QSize(1200, 800)) {
    CreateWindows(platform.Bundle());
    MainForm->resize(size);
    MainForm->show();
    QApplication::processEvents();
  }

  // Without the exit question.
  void TearDown() override { DestroyWindows(); }

  QString imagePath(const QString &name) const { return home + QStringLiteral("Image/") + name; }

  // Writes a photo-like image into the program's Image folder.
  QString makeImage(const QString &name, int w, int h, unsigned seed = 1) {
    QDir().mkpath(home + QStringLiteral("Image"));
    const QString path = imagePath(name);
    immtest::writeImageOrFail(path, immtest::makePhotoLike(w, h, seed));
    return path;
  }

  // Answers the next open dialog with these files, as a user typing them.
  static immtest::ModalAnswer answerOpenDialog(const QStringList &paths) {
    return immtest::answerModal<QFileDialog>([paths](QFileDialog *d) {
      QStringList quoted;
      for (const QString &p : paths) quoted << QLatin1Char('"') + QFileInfo(p).fileName() + QLatin1Char('"');
      d->setDirectory(QFileInfo(paths.first()).absolutePath());
      auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->setText(paths.size() == 1 ? QFileInfo(paths.first()).fileName() : quoted.join(QLatin1Char(' ')));
      QMetaObject::invokeMethod(d, "accept");
    });
  }

  // Answers the next save dialog with `path`, typed over the offered name
  // once the dialog has read its folder (it may select the offered file
  // late, and a selected file would win over the typed name). With
  // `programAsksOverwrite` the dialog asks nothing about an existing file, so
  // that the program's own question is the one a test sees.
  static immtest::ModalAnswer answerSaveDialog(const QString &path, bool programAsksOverwrite = false) {
    return immtest::answerModal<QFileDialog>([path, programAsksOverwrite](QFileDialog *d) {
      auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      const bool chosen = QTest::qWaitFor([&] {
        for (auto *view : d->findChildren<QAbstractItemView *>())
          if (view->selectionModel()) view->selectionModel()->clearSelection();
        edit->setText(path);
        QCoreApplication::processEvents();
        return d->selectedFiles() == QStringList{path};
      }, 5000);
      if (!chosen) {
        ADD_FAILURE() << "the save dialog does not take " << path.toStdString();
        d->reject();
        return;
      }
      if (programAsksOverwrite) d->setOption(QFileDialog::DontConfirmOverwrite);
      QMetaObject::invokeMethod(d, "accept");
    });
  }

  void openFiles(const QStringList &paths) {
    auto answered = answerOpenDialog(paths);
    MainForm->OpenButtonClick();
    ASSERT_TRUE(*answered);
  }
};
