// The measurement log driven through the main window: measurements made with
// the mouse on the image, the log window, its copy, save, delete and clear,
// and the journal file, also across a killed run.
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "support/CsvReadBack.h"
#include "support/DiskLimits.h"
#include "measure/MensurLog.h"
#include "measure/MensurLogWind.h"
#include "support/ScaleFixtures.h"
#include "ShellFixture.h"

namespace {

using Rows = QList<QPair<QString, QString>>;

// Each test drives the global MainForm with real mouse clicks and then compares up to three views
// of one measurement: the result window, MensurLogForm and the journal file under home.
class LogTest : public MainWindowTest {
 protected:
  // The name is appended without a separator, so home has to end with one.
  QString journalPath() const { return home + QStringLiteral("Журнал.csv"); }

  // The image is 400 by 300, so clicked points must stay inside that area. The name passed here is
  // the one the log later shows in its file column.
  void openFlat(const QString &name = QStringLiteral("flat.png")) {
    createWindow();
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(QColor(200, 200, 200));
    const QString path = imagePath(name);
    immtest::writeImageOrFail(path, img);
    MainForm->AddImageFile(path);
  }

  // Points are in WorkImage coordinates. The tests count on one image pixel per widget pixel:
  // clicks at x = 10 and x = 110 must give a length of 100,00.
  static void click(QPoint p) { QTest::mouseClick(MainForm->WorkImage, Qt::LeftButton, {}, p); }

  // Clicks the points; returns the rows of the result window that the last
  // click opens, after closing it.
  static Rows measure(const QList<QPoint> &pts, const std::function<void(TMensurRezForm *)> &meanwhile = {}) {
    // Filled by the handler through a reference, which works because the handler runs during the
    // clicks below, before this function returns.
    Rows rows;
    // Armed before any click: the last click opens the modal result window, and nothing after that
    // click runs until the window is closed.
    auto answered = immtest::answerModal<TMensurRezForm>([&](TMensurRezForm *f) {
      // Row 0 of the table holds the column titles, so the values start at row 1.
      for (int r = 1; r < f->RezTab->rowCount(); ++r)
        rows.append({f->RezTab->item(r, 0)->text(), f->RezTab->item(r, 1)->text()});
      // Runs while the result window is still open, which is what lets a test copy from it.
      if (meanwhile) meanwhile(f);
      f->CloseButton->click();
    });
    for (const QPoint &p : pts) click(p);
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT.
    EXPECT_TRUE(*answered);
    return rows;
  }

  // The line is horizontal, so the expected length is exactly the argument in pixels and the angle
  // is 0,00.
  static void measureLine(int y, int length) {
    MainForm->LineButton->click();
    measure({{10, y}, {10 + length, y}});
  }

  // A cell without an item becomes an empty string, so the positions in the list still match the
  // column numbers.
  static QStringList cellsOf(QTableWidget *t, int row) {
    QStringList cells;
    for (int c = 0; c < t->columnCount(); ++c) cells << (t->item(row, c) ? t->item(row, c)->text() : QString());
    return cells;
  }

  // Python's reader parses the file, so separators and quoting are checked by code independent of
  // the writer. The header is row 0 of the result, and measurement n is at index n as long as the
  // file starts with this test's rows.
  QList<QStringList> journalRows() const {
    return immtest::readDelimitedWithPython(immtest::readFileOrFail(journalPath()), ';');
  }
};

TEST_F(LogTest, EveryToolIsLoggedWithTheValuesOfItsResultWindow) {
  openFlat(QStringLiteral("Шлиф №3.png"));
  // The semicolon and the double quotes in the scale name force the journal writer to quote the
  // field; written plainly, it would split into extra columns.
  MainForm->MastBase.AddEntry(immtest::MakeScale(QStringLiteral("Объектив; \"№10\""), 0.5f, -3));  // mm
  // The button is a pointer to member, resolved against MainForm when the case is run.
  struct Case {
    QToolButton *TMainForm::*button;
    MeasureTool tool;
    QList<QPoint> points;
  };
  // Each list holds exactly the points its tool needs, from two for a line to six for two circles,
  // so that the last one opens the result window. The quadrilateral's corners are deliberately not
  // in perimeter order. The index of a case is also its index in shown and in the records, and the
  // journal line is one further on.
  const Case cases[] = {
      {&TMainForm::LineButton, mtLine, {{10, 100}, {113, 57}}},
      {&TMainForm::UgolButton, mtAngle, {{200, 50}, {100, 150}, {213, 141}}},
      {&TMainForm::VectorButton, mtGuideAngle, {{10, 10}, {110, 17}, {10, 60}, {23, 160}}},
      {&TMainForm::CircButton, mtCircle, {{203, 150}, {150, 101}, {97, 150}}},
      {&TMainForm::PolyButton, mtQuad, {{100, 100}, {147, 133}, {140, 100}, {100, 130}}},
      {&TMainForm::ToolButtonDoubleR, mtTwoCircles, {{120, 100}, {100, 80}, {80, 100}, {151, 140}, {130, 121}, {110, 140}}},
  };
  QList<Rows> shown;
  for (const Case &c : cases) {
    (MainForm->*c.button)->click();
    shown << measure(c.points);
  }
  const QList<MeasureRecord> &records = MensurLogForm->Log.Records();
  ASSERT_EQ(records.size(), 6);
  // The image goes; its rows stay.
  MainForm->CloseAllPicButtonClick();
  ASSERT_EQ(MensurLogForm->Log.Records().size(), 6);

  const QList<QStringList> journal = journalRows();
  // The header and six measurements.
  ASSERT_EQ(journal.size(), 7);
  const QStringList header = JournalHeader();
  for (int i = 0; i < 6; ++i) {
    const MeasureRecord &r = records[i];
    const Rows &window = shown[i];
    SCOPED_TRACE(ToolName(cases[i].tool).toStdString());
    EXPECT_EQ(r.Tool, cases[i].tool);
    EXPECT_EQ(r.Number, i + 1);
    EXPECT_EQ(r.FileName, QStringLiteral("Шлиф №3.png"));
    EXPECT_EQ(r.ScaleName, QStringLiteral("Объектив; \"№10\""));
    EXPECT_EQ(r.Unit, QStringLiteral("мм"));
    EXPECT_LE(qAbs(r.When.secsTo(QDateTime::currentDateTime())), 60);

    // The log window's row shows what the result window showed, in its formats.
    QTableWidget *table = MensurLogForm->TableOf(r.Tool);
    // Each case uses a different tool and each tool has its own table, so every table holds one
    // row here.
    ASSERT_EQ(table->rowCount(), 1);
    const QStringList cells = cellsOf(table, 0);
    // Five columns come before the values: number, date and time, file, scale and unit. Value k of
    // the result window is therefore in column 5 + k.
    ASSERT_EQ(cells.size(), 5 + window.size());
    for (int k = 0; k < window.size(); ++k) {
      EXPECT_EQ(cells[5 + k], window[k].second) << k;
      // Its header is the result window's label.
      EXPECT_EQ(table->horizontalHeaderItem(5 + k)->text(), window[k].first) << k;
    }

    // The journal line holds numbers that give the same texts again.
    const QStringList &line = journal[i + 1];
    ASSERT_EQ(line.size(), header.size());
    EXPECT_EQ(line.mid(0, 1), QStringList{QString::number(i + 1)});
    // The journal has one leading column more than the log window, the tool name, so its values
    // start at column 6. Column 1, the time, is left out of the comparison.
    EXPECT_EQ(line.mid(2, 4), (QStringList{r.FileName, r.ScaleName, "мм", ToolName(r.Tool)}));
    // Finds a value by its kind, not by its place in the tool's list: the journal has one fixed
    // column for each LogValue, shared by all tools.
    auto journalValue = [&](LogValue v) {
      const QString text = line[6 + int(v)];
      bool ok = false;
      // The journal writes a decimal comma, while QString::toFloat expects a point. The
      // replacement is done on a copy, so a failure message still shows the text as it is in the
      // file.
      const float f = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toFloat(&ok);
      EXPECT_TRUE(ok) << text.toStdString();
      return f;
    };
    const QList<LogValue> kinds = ToolValues(r.Tool);
    for (int k = 0; k < window.size(); ++k) {
      const LogValue kind = kinds[k];
      QString again;
      // Angles go through degree and minute formatting. A centre is one text in the result window,
      // such as "150;150", but two journal columns, so both are read and joined again. Other
      // values take the plain number format.
      if (r.Tool == mtAngle || r.Tool == mtGuideAngle) again = FormatDegMin(journalValue(kind));
      else if (kind == LogValue::CenterX)
        again = QString::number(int(journalValue(LogValue::CenterX))) + ";" +
                QString::number(int(journalValue(LogValue::CenterY)));
      else again = FormatValue(journalValue(kind), -2);
      EXPECT_EQ(again, window[k].second) << k;
    }
    // Nothing in the columns of other tools.
    for (int v = 0; v < kLogValueCount; ++v)
      if (!kinds.contains(LogValue(v))) EXPECT_EQ(line[6 + v], QString()) << header[6 + v].toStdString();
  }
}

TEST_F(LogTest, TheLogButtonFollowsTheToolsAndOpensAWindowThatLetsMeasuringGoOn) {
  createWindow();
  QToolBar *tb = MainForm->MainToolBar;
  // Toolbar order belongs to the actions, so the widget is looked up through them. The result is
  // -1 for a widget that is not in the toolbar.
  auto position = [tb](QWidget *w) {
    const QList<QAction *> actions = tb->actions();
    for (int i = 0; i < actions.size(); ++i)
      if (tb->widgetForAction(actions[i]) == w) return i;
    return -1;
  };
  // Without this check, a missing tool button would give -1, and the next comparison would accept
  // the log button at position 0.
  ASSERT_GE(position(MainForm->ToolButtonDoubleR), 0);
  EXPECT_EQ(position(MainForm->LogButton), position(MainForm->ToolButtonDoubleR) + 1);
  EXPECT_TRUE(tb->actions()[position(MainForm->LogButton) + 1]->isSeparator());
  EXPECT_EQ(MainForm->LogButton->toolTip(), QStringLiteral("Журнал измерений"));
  EXPECT_EQ(MainForm->LogButton->size(), MainForm->LineButton->size());
  EXPECT_FALSE(MainForm->LogButton->icon().isNull());
  EXPECT_FALSE(MainForm->LogButton->isCheckable());  // not one of the tools
  EXPECT_TRUE(MainForm->LogButton->isEnabled());     // rows outlive the images

  // The click has to return without a modal window having opened; otherwise the log would block
  // measuring.
  EXPECT_TRUE(immtest::noModalWhile([] { MainForm->LogButton->click(); }));
  ASSERT_TRUE(MensurLogForm->isVisible());
  EXPECT_FALSE(MensurLogForm->isModal());
  EXPECT_EQ(MensurLogForm->windowTitle(), QStringLiteral("Журнал измерений"));
  QStringList tabs;
  for (int i = 0; i < MensurLogForm->LogTabs->count(); ++i) tabs << MensurLogForm->LogTabs->tabText(i);
  // Tests that switch tabs rely on this order: index 0 is the line, index 3 the circle. The titles
  // carry no count while the tabs are empty.
  EXPECT_EQ(tabs, (QStringList{"Длина", "Угол", "Угол по направляющим", "Окружность", "Четырёхугольник",
                               "Между центрами"}));

  // With the log open, the image still takes clicks; the row shows at once
  // on its tab.
  MensurLogForm->LogTabs->setCurrentIndex(3);
  const QString path = imagePath("flat.png");
  QImage img(300, 200, QImage::Format_RGB32);
  img.fill(Qt::white);
  immtest::writeImageOrFail(path, img);
  MainForm->AddImageFile(path);
  measureLine(50, 40);
  EXPECT_EQ(MensurLogForm->LogTabs->currentIndex(), 0);
  EXPECT_EQ(MensurLogForm->LogTabs->tabText(0), QStringLiteral("Длина (1)"));
  EXPECT_EQ(cellsOf(MensurLogForm->TableOf(mtLine), 0).mid(5), (QStringList{"40,00", "0,00"}));
  // Row 1 of the summary is the mean, which for a single measurement equals the measurement
  // itself.
  EXPECT_EQ(cellsOf(MensurLogForm->SummaryOf(mtLine), 1).mid(5), (QStringList{"40,00", "0,00"}));
}

TEST_F(LogTest, DeleteAndClearActOnTheWindowOnly) {
  openFlat();
  // The lines lie at y = 50, 70 and 120 and get the numbers 1, 2 and 3. Their mean is (30 + 50 +
  // 100) / 3 = 60.
  for (int len : {30, 50, 100}) measureLine(20 + len, len);
  MensurLogForm->ShowLog();
  QTableWidget *table = MensurLogForm->TableOf(mtLine);
  QTableWidget *summary = MensurLogForm->SummaryOf(mtLine);
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(summary->item(1, 0)->text(), QStringLiteral("Среднее"));
  EXPECT_EQ(summary->item(1, 5)->text(), QStringLiteral("60,00"));
  // Kept to show after the clear that neither deleting nor clearing changed a byte of the file.
  const QByteArray journal = immtest::readFileOrFail(journalPath());

  // Row 1 is the line of length 50, which leaves 30 and 100.
  table->selectRow(1);
  table->setFocus();
  QTest::keyClick(table, Qt::Key_Delete);
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("3"));  // numbers are kept
  // The summary rows are count, mean, standard deviation, minimum and maximum. For 30 and 100 the
  // mean is 65 and both deviations are 35, so the sample deviation is sqrt(2450 / 1) = 49,50, with
  // n - 1 as the divisor.
  EXPECT_EQ(summary->item(0, 5)->text(), QStringLiteral("2"));
  EXPECT_EQ(summary->item(1, 5)->text(), QStringLiteral("65,00"));
  EXPECT_EQ(summary->item(2, 5)->text(), QStringLiteral("49,50"));  // 70 / sqrt(2)
  EXPECT_EQ(summary->item(3, 5)->text(), QStringLiteral("30,00"));
  EXPECT_EQ(summary->item(4, 5)->text(), QStringLiteral("100,00"));

  // Delete without a selection removes nothing.
  table->clearSelection();
  QTest::keyClick(table, Qt::Key_Delete);
  EXPECT_EQ(table->rowCount(), 2);

  QString asked;
  {
    auto no = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
      asked = box->text();
      box->button(QMessageBox::No)->click();
    });
    MensurLogForm->ClearButton->click();
    EXPECT_TRUE(*no);
  }
  // The question has to name the journal file, and answering No must leave the rows alone.
  EXPECT_TRUE(asked.contains(QStringLiteral("Журнал.csv")));
  EXPECT_EQ(table->rowCount(), 2);
  {
    auto yes = immtest::answerModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
    MensurLogForm->ClearButton->click();
    EXPECT_TRUE(*yes);
  }
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_EQ(summary->item(0, 5)->text(), QStringLiteral("0"));
  // With no rows the mean is blank, not zero.
  EXPECT_EQ(summary->item(1, 5)->text(), QString());
  EXPECT_EQ(immtest::readFileOrFail(journalPath()), journal);

  measureLine(200, 20);
  // Clearing does not restart the numbering. The journal then has its header and all four
  // measurements, including the deleted and cleared ones.
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("4"));
  EXPECT_EQ(journalRows().size(), 5);
}

TEST_F(LogTest, CtrlCCopiesRowsForASpreadsheetAndTheResultWindowCopiesItsTable) {
  openFlat();
  // One press serves both measurements: the tool stays selected after a result window is closed.
  MainForm->LineButton->click();
  QString resultCopy;
  measure({{10, 100}, {110, 100}}, [&](TMensurRezForm *f) {
    QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier);
    resultCopy = QApplication::clipboard()->text();
  });
  // Cells are separated by tabs and each row ends with a newline, the title row included. No scale
  // is set, so the length is in pixels.
  EXPECT_EQ(resultCopy, QStringLiteral("Параметр\tРезультат\nДлина, пикс\t100,00\nУгол, град\t0,00\n"));
  // A vertical line, 200 - 125 = 75 long at 90 degrees, so the two rows differ in both values.
  measure({{10, 200}, {10, 125}});

  MensurLogForm->ShowLog();
  QTableWidget *table = MensurLogForm->TableOf(mtLine);
  table->setFocus();
  table->selectRow(1);
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  QList<QStringList> rows = immtest::readDelimitedWithPython(QApplication::clipboard()->text().toUtf8(), '\t');
  // The column titles are copied above the selected row, even when just one row is selected.
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0], (QStringList{"№", "Дата и время", "Файл", "Масштаб", "Единица", "Длина, пикс", "Угол, град"}));
  EXPECT_EQ(rows[1][0], QStringLiteral("2"));
  EXPECT_TRUE(QDateTime::fromString(rows[1][1], QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid()) << rows[1][1].toStdString();
  // The scale cell is empty for an image without a scale, but it still takes its place between the
  // file and the unit.
  EXPECT_EQ(rows[1].mid(2), (QStringList{"flat.png", "", "пикс", "75,00", "90,00"}));

  // No selection: every row of the tab.
  table->clearSelection();
  MensurLogForm->CopyButton->click();
  rows = immtest::readDelimitedWithPython(QApplication::clipboard()->text().toUtf8(), '\t');
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[1][5], QStringLiteral("100,00"));
}

TEST_F(LogTest, SaveWritesTheTabAsCsvAndAFailureKeepsTheOldFile) {
  openFlat();
  MainForm->CircButton->click();
  // The first circle has its centre at (150, 150) and radius 50, the second its centre at (100,
  // 100) and radius 30.
  measure({{200, 150}, {150, 100}, {100, 150}});
  measure({{130, 100}, {100, 70}, {70, 100}});
  MensurLogForm->ShowLog();
  MensurLogForm->LogTabs->setCurrentIndex(3);
  const QString target = home + QStringLiteral("Окружности.csv");
  // Returns the file name the dialog offered, read before it is overwritten with the target's
  // name. The lookup by "fileNameEdit" needs Qt's own file dialog, since a native one has no such
  // child. accept is invoked by name because it is protected in QFileDialog.
  auto save = [&] {
    QString offered;
    auto answered = immtest::answerModal<QFileDialog>([&](QFileDialog *d) {
      auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      offered = edit->text();
      d->setDirectory(home);
      edit->setText(QFileInfo(target).fileName());
      QMetaObject::invokeMethod(d, "accept");
    });
    MensurLogForm->SaveButton->click();
    EXPECT_TRUE(*answered);
    return offered;
  };
  // The offered name is the tab's title without its count.
  EXPECT_EQ(save(), QStringLiteral("Окружность.csv"));
  const QByteArray saved = immtest::readFileOrFail(target);
  // Checked on the raw bytes: the UTF-8 mark lets spreadsheet programs recognise the encoding of
  // the Cyrillic text.
  ASSERT_TRUE(saved.startsWith("\xEF\xBB\xBF"));
  const QList<QStringList> rows = immtest::readDelimitedWithPython(saved, ';');
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].mid(5), (QStringList{"Радиус, пикс", "Диаметр, пикс", "Площадь круга, пикс2",
                                         "Длина окружности, пикс", "Центр X, пикс", "Центр Y, пикс"}));
  // The expected numbers use 3.1415 for pi: 3.1415 * 2500 = 7853,75 and 3.1415 * 100 = 314,15. A
  // more precise pi would give 7853,98 and 314,16. The centre is split into two columns here.
  EXPECT_EQ(rows[1].mid(5), (QStringList{"50,00", "100,00", "7853,75", "314,15", "150", "150"}));
  EXPECT_EQ(rows[2].mid(5), (QStringList{"30,00", "60,00", "2827,35", "188,49", "100", "100"}));

  // A full disk: told, and the file saved before stays whole.
  measure({{230, 150}, {150, 70}, {70, 150}});
  QString told;
  {
    immtest::FileSizeLimit limit(64);
    ASSERT_TRUE(limit.active());
    // The file dialog first asks whether to replace the file.
    auto replace = immtest::answerModalWidget(
        [](QWidget *w) { auto *b = qobject_cast<QMessageBox *>(w); return b && b->button(QMessageBox::Yes); },
        [](QWidget *w) { static_cast<QMessageBox *>(w)->button(QMessageBox::Yes)->click(); });
    // Both handlers must be waiting before save() blocks in its dialogs. They tell the boxes apart
    // by the Yes button and by the critical icon.
    auto box = immtest::answerModalWidget(
        [](QWidget *w) { auto *b = qobject_cast<QMessageBox *>(w); return b && b->icon() == QMessageBox::Critical; },
        [&](QWidget *w) {
          told = static_cast<QMessageBox *>(w)->text();
          static_cast<QMessageBox *>(w)->button(QMessageBox::Ok)->click();
        });
    save();
    EXPECT_TRUE(*replace);
    EXPECT_TRUE(*box);
  }
  EXPECT_TRUE(told.startsWith(QStringLiteral("Не удалось сохранить журнал"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QFileInfo(target).fileName()));
  // Compared byte for byte, so a shortened or partly rewritten file fails as well.
  EXPECT_EQ(immtest::readFileOrFail(target), saved);
}

TEST_F(LogTest, AJournalThatCannotBeWrittenIsToldOnceAndTheRowStays) {
  // Made before the first measurement, so that the very first write to the journal fails.
  QDir().mkpath(home + QStringLiteral("Журнал.csv"));  // a folder where the file would be
  openFlat();
  QString told;
  // Armed in addition to the handler inside measure(), because the warning and the result window
  // both appear during the same clicks.
  auto box = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
    told = b->text();
    b->button(QMessageBox::Ok)->click();
  });
  measureLine(40, 60);
  EXPECT_TRUE(*box);
  EXPECT_TRUE(told.contains(QStringLiteral("Журнал.csv"))) << told.toStdString();
  EXPECT_EQ(MensurLogForm->TableOf(mtLine)->rowCount(), 1);
  // Not again for the next measurement while it still fails.
  {
    // This handler is expected to find nothing. If a box does appear, it is closed, so the test
    // fails instead of hanging.
    auto again = immtest::answerModalWidget(
        [](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; },
        [](QWidget *w) { static_cast<QMessageBox *>(w)->button(QMessageBox::Ok)->click(); }, 1000, false);
    measureLine(80, 60);
    EXPECT_FALSE(*again);
  }
  EXPECT_EQ(MensurLogForm->TableOf(mtLine)->rowCount(), 2);
}

// The program killed between two measurements keeps every finished line; the
// next run adds below them, without a second header.
TEST_F(LogTest, AKilledRunLosesNoCompletedLine) {
  // No window is created in this process: the measuring happens in the child, and the test just
  // prepares the image and reads the journal.
  QDir().mkpath(home + QStringLiteral("Image"));
  const QString image = imagePath("flat.png");
  QImage img(300, 300, QImage::Format_RGB32);
  img.fill(Qt::white);
  immtest::writeImageOrFail(image, img);
  // Starts the child with the number of measurements and the image, waits until it prints READY,
  // and kills it. An ASSERT in here leaves the lambda alone, so the row counts checked after each
  // call are what stop the test.
  auto runAndKill = [&](int count) {
    QProcess child;
    // The child's error output goes straight to the test's own, so it cannot mix with the text
    // searched for READY.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(JOURNAL_KILL_CHILD), {QString::number(count), image});
    ASSERT_TRUE(child.waitForStarted(20000));
    QByteArray out;
    while (!out.contains("READY\n") && child.waitForReadyRead(60000)) out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("READY\n")) << out.toStdString();
    child.kill();  // SIGKILL: no destructor, no flush at exit
    ASSERT_TRUE(child.waitForFinished(20000));
    // A crash exit confirms that the child was still running when it was killed and had not ended
    // normally.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  };
  runAndKill(2);
  QList<QStringList> rows = journalRows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0], JournalHeader());
  // Column 6 is the first value column. The journal holds the plain number, not the "100,00" of
  // the windows.
  EXPECT_EQ(rows[1][6], QStringLiteral("100"));
  EXPECT_EQ(rows[2][0], QStringLiteral("2"));

  runAndKill(1);
  const QByteArray bytes = immtest::readFileOrFail(journalPath());
  // The byte mark and the "№" of the header may each occur once. A second one would mean that the
  // new run treated the existing file as a fresh one.
  EXPECT_EQ(bytes.count("\xEF\xBB\xBF"), 1);
  EXPECT_EQ(bytes.count("№"), 1);
  rows = journalRows();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[3][0], QStringLiteral("3"));  // numbering runs on
  // Every line, header included, has the full set of columns, so no line was cut short or joined
  // to the next by the kill.
  for (const QStringList &r : rows) EXPECT_EQ(r.size(), 20);
}

}  // namespace
