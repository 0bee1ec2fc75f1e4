// Files that come from outside the open dialog: the command line and drag
// and drop, opened as the dialog opens them.
#include <QDragEnterEvent>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include "shell/CommandLine.h"
#include "workspace/DrawGrid.h"
#include "ShellFixture.h"

namespace {

// Exercises the way from a raw argument list or a drag to the main window's list of pictures. The
// parser is first called directly, its second argument choosing Russian (true) or English (false)
// messages; then the built program runs as a child process, and the last tests use a live window
// with real files. Those need createWindow() first, since they work through the MainForm and
// LoadImageForm globals. A message box waits for an answer, so its answer is prepared before the
// call that raises it. Most results are read from MainForm->ImagePaths, whose order must follow
// the order of the input.
TEST(CommandLineTest, FilesInOrderFromTheCurrentFolderAndTheOptions) {
  const QString cwd = QDir::currentPath();
  CommandLine c = ParseCommandLine({"ImMensur", "b.jpg", "/tmp/a.png", "sub/c.bmp"}, true);
  EXPECT_TRUE(c.Error.isEmpty());
  EXPECT_FALSE(c.Help || c.Version);
  // Relative names are joined to the current folder and the absolute one stays as given; the
  // program's own name is not among the files.
  EXPECT_EQ(c.Files, (QStringList{cwd + "/b.jpg", "/tmp/a.png", cwd + "/sub/c.bmp"}));
  EXPECT_TRUE(ParseCommandLine({"ImMensur", "--help"}, true).Help);
  EXPECT_TRUE(ParseCommandLine({"ImMensur", "-v"}, true).Version);
  // After "--" a name that looks like an option is a file.
  EXPECT_EQ(ParseCommandLine({"ImMensur", "--", "-x.jpg"}, true).Files, QStringList{cwd + "/-x.jpg"});
  // An unknown option is told in the help's language; the files still come.
  c = ParseCommandLine({"ImMensur", "--zoom", "a.jpg"}, true);
  // The message names the option without its dashes. An error does not empty Files, so a caller
  // has to look at both.
  EXPECT_EQ(c.Error, QStringLiteral("Неизвестный параметр: zoom"));
  EXPECT_EQ(c.Files, QStringList{cwd + "/a.jpg"});
  EXPECT_EQ(ParseCommandLine({"ImMensur", "--zoom"}, false).Error, QStringLiteral("Unknown option: zoom"));
}

TEST(CommandLineTest, LangChoosesTheInterfacesLanguageForThisRun) {
  using base::UiLanguage;
  // Each row names the same single file, with the option before it, after it or absent, so one
  // expected list serves them all.
  const struct {
    QStringList args;
    // Empty both when no language was asked for and when the one asked for is unknown; only the
    // error text tells these apart.
    std::optional<UiLanguage> language;
    const char *error;  // Russian help
  } cases[] = {
      {{"ImMensur", "a.jpg"}, std::nullopt, ""},
      {{"ImMensur", "--lang", "en", "a.jpg"}, UiLanguage::English, ""},
      {{"ImMensur", "--lang=EN", "a.jpg"}, UiLanguage::English, ""},
      {{"ImMensur", "a.jpg", "--lang", "ru"}, UiLanguage::Russian, ""},
      {{"ImMensur", "--lang", "de", "a.jpg"}, std::nullopt, "Неизвестный язык: de (возможны en и ru)"},
  };
  const QString file = QDir::currentPath() + QStringLiteral("/a.jpg");
  for (const auto &c : cases) {
    const CommandLine parsed = ParseCommandLine(c.args, true);
    EXPECT_EQ(parsed.Language, c.language) << c.args.join(' ').toStdString();
    EXPECT_EQ(parsed.Error, QString::fromUtf8(c.error)) << c.args.join(' ').toStdString();
    // The option's value must be consumed with it: were "en" left over, the list would also hold
    // the current folder plus "/en".
    EXPECT_EQ(parsed.Files, QStringList{file}) << c.args.join(' ').toStdString();
  }
  EXPECT_EQ(ParseCommandLine({"ImMensur", "--lang", "xx"}, false).Error, QStringLiteral("Unknown language: xx (en or ru)"));
  // Without its value the option is an error of its own, and no language.
  const CommandLine bare = ParseCommandLine({"ImMensur", "--lang"}, false);
  EXPECT_FALSE(bare.Language);
  // Only the presence of a message is checked here, not its wording.
  EXPECT_FALSE(bare.Error.isEmpty());
}

TEST(CommandLineTest, HelpAndVersionOnTheTerminalWithoutADisplay) {
  struct Case {
    QStringList args;
    const char *locale;
    QString expected;  // the first line
  };
  const Case cases[] = {
      {{"--version"}, "C", "Vizorta Mensur " IMM_PROJECT_VERSION},
      {{"-v"}, "ru_RU.UTF-8", "Vizorta Mensur " IMM_PROJECT_VERSION},
      {{"--help"}, "C", "Usage: ImMensur [--lang en|ru] [files...]"},
      {{"-h"}, "ru_RU.UTF-8", QStringLiteral("Использование: ImMensur [--lang en|ru] [файлы...]")},
      // --lang overrides the system's language here too.
      {{"--lang", "en", "-h"}, "ru_RU.UTF-8", "Usage: ImMensur [--lang en|ru] [files...]"},
      {{"--help", "--lang=ru"}, "C", QStringLiteral("Использование: ImMensur [--lang en|ru] [файлы...]")},
  };
  for (const Case &c : cases) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these the child has no display to connect to, so the answer must come before
    // anything that needs one. LANG and LANGUAGE go too, so that the language follows from LC_ALL
    // alone; LANGUAGE can otherwise outrank it.
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANG", "LANGUAGE"}) env.remove(v);
    env.insert("LC_ALL", c.locale);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(IMMENSUR_EXECUTABLE), c.args);
    ASSERT_TRUE(p.waitForFinished(30000));
    // An exit code means something only after a normal exit, so a crash is looked for first.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Just the text up to the first line break is compared; the rest of the help may change
    // freely.
    EXPECT_EQ(out.section(QLatin1Char('\n'), 0, 0), c.expected) << c.args.join(' ').toStdString();
  }
}

// Adds nothing to the fixture but a suite name of its own.
class OutsideFilesTest : public MainWindowTest {};

TEST_F(OutsideFilesTest, CommandLineFilesOpenAsFromTheDialogAndAMissingOneIsTold) {
  createWindow();
  QStringList paths;
  // The widths are 90, 100 and 110, so the size of the shown picture tells which file was opened
  // last.
  for (int i = 0; i < 3; ++i) paths << makeImage(QStringLiteral("c%1.jpg").arg(i), 90 + 10 * i, 60, i + 1);
  const QString missing = home + QStringLiteral("нет такого.jpg");
  // A text file that calls itself a picture, and a picture without an extension.
  const QString notPicture = home + QStringLiteral("заметки.jpg");
  QFile text(notPicture);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture\n");
  text.close();
  const QString bare = home + QStringLiteral("Image/снимок");
  // The content stays PNG while the name loses its extension, so the file can be recognised only
  // by what it holds.
  ASSERT_TRUE(QFile::rename(makeImage("bare.png", 70, 50, 9), bare));
  QSignalSpy progress(LoadImageForm->ImageProgressBar, &QProgressBar::valueChanged);
  QString told;
  auto box = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
    told = b->text();
    b->button(QMessageBox::Ok)->click();
  });
  // Seven arguments, three of them unusable and placed between good ones: a rejected name must not
  // stop those after it.
  MainForm->OpenCommandLineFiles(
      {paths[0], missing, paths[1], notPicture, home + QStringLiteral("Image"), bare, paths[2]});
  EXPECT_TRUE(*box);
  EXPECT_TRUE(told.contains(missing)) << told.toStdString();
  EXPECT_TRUE(told.contains(home + QStringLiteral("Image"))) << told.toStdString();  // a folder is no file
  EXPECT_TRUE(told.contains(notPicture)) << told.toStdString();
  EXPECT_FALSE(told.contains(bare)) << told.toStdString();
  EXPECT_EQ(MainForm->ImagePaths, (QStringList{paths[0], paths[1], bare, paths[2]}));
  // The last of the four opened pictures, paths[2], is selected and shown, hence 110 x 60 below.
  EXPECT_EQ(MainForm->SelectedIndex(), 3);
  EXPECT_EQ(MainForm->WorkBitmap.size(), QSize(110, 60));
  QList<int> values;
  for (const auto &args : progress) values << args.at(0).toInt();
  // Four opened files give 0, 100/3, 200/3 and 100, rounded down; the three rejected names take no
  // share of the progress.
  EXPECT_EQ(values, (QList<int>{0, 33, 66, 100}));
}

// `ImMensur *` in a folder of other files: the message stays on the screen,
// with every name under its details.
TEST_F(OutsideFilesTest, ManyUnreadableCommandLineFilesKeepTheMessageOnTheScreen) {
  createWindow();
  QStringList missing;
  for (int i = 0; i < 100; ++i) missing << home + QStringLiteral("нет-%1.jpg").arg(i);
  QString text, details;
  int height = 0;
  auto box = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
    text = b->text();
    details = b->detailedText();
    // Measured while the box is still open, and with the window's frame, since the whole window
    // has to fit the screen.
    height = b->frameGeometry().height();
    b->button(QMessageBox::Ok)->click();
  });
  MainForm->OpenCommandLineFiles(missing);
  ASSERT_TRUE(*box);
  EXPECT_LE(height, MainForm->screen()->availableGeometry().height());
  EXPECT_TRUE(text.contains(missing[0] + '\n') && text.contains(missing[14] + '\n')) << text.toStdString();
  EXPECT_FALSE(text.contains(missing[15])) << text.toStdString();
  // The text lists the first 15 names, indices 0 to 14, and counts the others: 100 - 15 = 85.
  EXPECT_TRUE(text.endsWith(QStringLiteral("… и еще 85"))) << text.toStdString();
  EXPECT_EQ(details, missing.join('\n'));
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
}

TEST_F(OutsideFilesTest, ThreeFilesAndAFolderDroppedOnEachTarget) {
  createWindow();
  QDir().mkpath(home + QStringLiteral("Папка"));
  QFile notes(home + QStringLiteral("заметки.txt"));
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("text");
  notes.close();
  struct Target {
    const char *name;
    // A function rather than a pointer, because the album and picture entries must switch to their
    // tab just before their round, not when the table is built.
    std::function<QWidget *()> widget;
  };
  const Target targets[] = {
      {"list", [] { return MainForm->WorkImageList->viewport(); }},
      {"album", [] {
         MainForm->PageControl1->setCurrentIndex(1);
         return MainForm->DrawGridAlbum->viewport();
       }},
      {"picture", [] {
         MainForm->PageControl1->setCurrentIndex(0);
         return static_cast<QWidget *>(MainForm->WorkImage);
       }},
  };
  // Grows over the rounds, as the window keeps what earlier drops opened: the selected index is 2,
  // then 5, then 8.
  QStringList all;
  int round = 0;
  for (const Target &t : targets) {
    SCOPED_TRACE(t.name);
    QStringList paths;
    // The round number keeps names distinct, so no round overwrites a picture that is already
    // listed.
    for (int i = 0; i < 3; ++i) paths << makeImage(QStringLiteral("d%1-%2.png").arg(round).arg(i), 50, 40 + i, i + 1);
    ++round;
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : {paths[0], home + QStringLiteral("Папка"), paths[1], notes.fileName(), paths[2]})
      urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QWidget *w = t.widget();
    ASSERT_TRUE(w->acceptDrops());
    // Sent straight to the widget, with no real drag behind it, so the test itself plays both
    // steps: the enter that asks, then the drop.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QTest::qWait(50);  // the files open once the drop has ended
    all << paths;
    EXPECT_EQ(MainForm->ImagePaths, all);
    EXPECT_EQ(MainForm->SelectedIndex(), all.size() - 1);
    // Rejected items of a drop are told in the status bar. No box is answered here, so a modal
    // message would hold up the test.
    const QString message = MainForm->statusBar()->currentMessage();
    EXPECT_TRUE(message.contains(QStringLiteral("Папка"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("заметки.txt"))) << message.toStdString();
  }

  // While files are being opened, a drag is refused, not taken and lost.
  {
    QStringList more;
    for (int i = 0; i < 3; ++i) more << makeImage(QStringLiteral("e%1.png").arg(i), 40, 40, i + 1);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(more[0])});
    int refused = 0, asked = 0;
    // OpenImageFiles returns only when it is done; the progress signal is the way to send a drag
    // in the middle of it.
    auto conn = QObject::connect(LoadImageForm->ImageProgressBar, &QProgressBar::valueChanged, [&](int value) {
      if (value == 100) return;  // the last step comes as the open ends
      QDragEnterEvent during(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(MainForm->WorkImageList->viewport(), &during);
      ++asked;
      if (!during.isAccepted()) ++refused;
    });
    MainForm->OpenImageFiles(more);
    // The lambda holds references to locals of this block, so it must not outlive them.
    QObject::disconnect(conn);
    // Without this the next check would also pass with 0 of 0, had no drag been tried.
    EXPECT_GT(asked, 0);
    EXPECT_EQ(refused, asked);
    all << more;
    EXPECT_EQ(MainForm->ImagePaths, all);
  }

  // A drag with no files in it is refused.
  QMimeData text;
  // The text looks like a picture's name but brings no URL, and the same list took drags with URLs
  // above.
  text.setText(QStringLiteral("a.jpg"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(MainForm->WorkImageList->viewport(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

}  // namespace
