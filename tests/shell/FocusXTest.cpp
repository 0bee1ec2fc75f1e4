// Save As driven through a real X server (Xvfb): the keys the user presses
// afterwards go through the X server's keyboard focus, which Qt's offscreen
// platform never has. After every save the main window must hold it, so
// that Ctrl+S works again without a click on the window first.
//   run by RunUnderX.sh: xvfb-run, QT_QPA_PLATFORM=xcb, xdotool

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include "ShellFixture.h"

namespace {

// The X window that has the keyboard focus now.
QString FocusedXWindow() {
  QProcess p;
  p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
  p.waitForFinished(5000);
  return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

bool PressThroughX(const char *keys) {
  return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)}) == 0;
}

class FocusXTest : public MainWindowTest {};

// Ctrl+S, the name typed, Enter: fifteen times in a row, as the user did.
// Each save must leave the keyboard with the main window, or the next
// Ctrl+S goes nowhere and no save dialog comes.
TEST_F(FocusXTest, EverySaveAsLeavesTheKeyboardWithTheMainWindow) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  createWindow();
  // Without a window manager nobody gives a new window the keyboard.
  MainForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
  const QString source = makeImage(QStringLiteral("source.png"), 640, 480);
  MainForm->AddImageFile(source);
  ASSERT_EQ(MainForm->ImagePaths.size(), 1);
  const QString mainWindow = QString::number(MainForm->winId());
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    const QString target = imagePath(QStringLiteral("saved%1.png").arg(i));
    bool dialogCame = false;
    auto answered = immtest::answerModal<QFileDialog>(
        [&](QFileDialog *d) {
          dialogCame = true;
          auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
          ASSERT_NE(edit, nullptr);
          // Typed over the offered name, which the dialog may select late.
          const bool chosen = QTest::qWaitFor([&] {
            for (auto *view : d->findChildren<QAbstractItemView *>())
              if (view->selectionModel()) view->selectionModel()->clearSelection();
            edit->setText(target);
            QCoreApplication::processEvents();
            return d->selectedFiles() == QStringList{target};
          }, 3000);
          if (!chosen) {
            ADD_FAILURE() << "the save dialog does not take " << target.toStdString();
            d->reject();
            return;
          }
          QMetaObject::invokeMethod(d, "accept");
        },
        5000);
    ASSERT_TRUE(PressThroughX("ctrl+s"));
    QTest::qWaitFor([&] { return MainForm->ImagePaths.value(0) == target; }, 5000);
    answered.cancel();
    ASSERT_TRUE(dialogCame) << "Ctrl+S reached no window after save " << i;
    EXPECT_EQ(MainForm->ImagePaths.value(0), target);
    // The window system hands the focus back after the dialogs have gone.
    QTest::qWaitFor([&] { return FocusedXWindow() == mainWindow; }, 2000);
    EXPECT_EQ(FocusedXWindow(), mainWindow);
    QTest::qWaitFor([] { return QApplication::activeWindow() == MainForm; }, 2000);
    EXPECT_EQ(QApplication::activeWindow(), MainForm);
  }
}

}  // namespace
