// The log window on its own: a long log kept up by appending and removing
// rows, its summary against one built afresh, and records read back from a
// journal.
#include <QHeaderView>
#include <QItemSelection>
#include <QCursor>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "measure/MensurLog.h"
#include "measure/MensurLogWind.h"
#include "support/TestSupport.h"

namespace {

MeasureRecord Random(QRandomGenerator &g, MeasureTool tool) {
  static const char *kUnits[] = {"мм", "мкм", "пикс", "мкм"};
  MeasureRecord r;
  r.When = QDateTime(QDate(2026, 3, 14), QTime(9, 0)).addSecs(g.bounded(3600));
  r.FileName = QStringLiteral("зерно %1.jpg").arg(g.bounded(20));
  r.ScaleName = QStringLiteral("x10");
  r.Unit = QString::fromUtf8(kUnits[g.bounded(4)]);
  r.Tool = tool;
  for (qsizetype i = 0; i < ToolValues(tool).size(); ++i) r.Values << g.bounded(1000.0);
  r.PictureId = 1;
  return r;
}

QStringList Column(QTableWidget *t, int column) {
  QStringList out;
  for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, column) ? t->item(r, column)->text() : QString());
  return out;
}

QStringList Row(QTableWidget *t, int row, int from = 0) {
  QStringList out;
  for (int c = from; c < t->columnCount(); ++c) out << (t->item(row, c) ? t->item(row, c)->text() : QString());
  return out;
}

// The window's tab shows what a table built from scratch shows.
void ExpectTabAsBuiltAfresh(TMensurLogForm &form, MeasureTool tool) {
  const LogTable t = BuildLogTable(tool, form.RecordsOf(tool));
  QTableWidget *table = form.TableOf(tool);
  QTableWidget *summary = form.SummaryOf(tool);
  ASSERT_EQ(table->rowCount(), t.Rows.size());
  QStringList header;
  for (int c = 0; c < table->columnCount(); ++c) header << table->horizontalHeaderItem(c)->text();
  EXPECT_EQ(header, t.Header);
  ASSERT_EQ(summary->rowCount(), t.SummaryLabels.size());
  for (int r = 0; r < summary->rowCount(); ++r) {
    EXPECT_EQ(summary->item(r, 0)->text(), t.SummaryLabels[r]) << r;
    EXPECT_EQ(Row(summary, r, 5), t.Summary[r]) << r;
  }
  QStringList numbers;
  for (int n : t.Numbers) numbers << QString::number(n);
  EXPECT_EQ(Column(table, 0), numbers);
  // A few rows in full.
  for (int r : {0, int(t.Rows.size()) / 2, int(t.Rows.size()) - 1})
    if (r >= 0 && r < t.Rows.size()) EXPECT_EQ(Row(table, r), t.Rows[r]) << r;
}

TEST(LogWindowTest, ALongLogKeptByAddsAndDeletesShowsTheSummaryOfAFreshTable) {
  TMensurLogForm form;
  QRandomGenerator g(26);
  QSignalSpy removed(&form, &TMensurLogForm::recordsRemoved);
  QList<MeasureRecord> bulk;
  for (int i = 0; i < 10000; ++i) {
    MeasureRecord r = Random(g, i % 3 == 0 ? mtCircle : mtLine);
    r.Number = i + 1;
    bulk << r;
  }
  form.AddRecords(bulk);
  EXPECT_EQ(form.Log.NextNumber(), 10001);
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 40; ++i) form.AddMeasurement(Random(g, i % 2 ? mtCircle : mtLine));
    for (MeasureTool tool : {mtLine, mtCircle}) {
      form.LogTabs->setCurrentIndex(int(LoggedTools().indexOf(tool)));
      QTableWidget *table = form.TableOf(tool);
      table->clearSelection();
      const int rows = table->rowCount();
      // A block and some single rows, the first row among them now and then.
      const int from = int(g.bounded(rows - 30));
      table->setSelectionMode(QAbstractItemView::MultiSelection);
      for (int r = from; r < from + 25; ++r) table->selectRow(r);
      for (int k = 0; k < 5; ++k) table->selectRow(int(g.bounded(rows)));
      if (round % 2 == 0) table->selectRow(0);
      // The rows of the tab's smallest and largest first value: the minimum
      // and maximum must come from what is left.
      const QList<MeasureRecord> &of = form.RecordsOf(tool);
      qsizetype low = 0, high = 0;
      for (qsizetype r = 1; r < of.size(); ++r) {
        if (of[r].Values[0] < of[low].Values[0]) low = r;
        if (of[r].Values[0] > of[high].Values[0]) high = r;
      }
      for (qsizetype r : {low, high})
        table->selectionModel()->select(table->model()->index(int(r), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
      table->setSelectionMode(QAbstractItemView::ExtendedSelection);
      const qsizetype chosen = table->selectionModel()->selectedRows().size();
      const qsizetype before = form.Log.Records().size();
      form.DeleteButtonClick();
      EXPECT_EQ(table->rowCount(), rows - chosen);
      EXPECT_EQ(form.Log.Records().size(), before - chosen);
      ASSERT_FALSE(removed.isEmpty());
      EXPECT_EQ(removed.takeLast().at(0).value<QList<int>>().size(), chosen);
      SCOPED_TRACE(QStringLiteral("round %1, %2").arg(round).arg(ToolName(tool)).toStdString());
      ExpectTabAsBuiltAfresh(form, tool);
    }
  }
  for (MeasureTool tool : {mtLine, mtCircle}) {
    SCOPED_TRACE(ToolName(tool).toStdString());
    ExpectTabAsBuiltAfresh(form, tool);
    // The tab's records are the log's of that tool, in order.
    QList<int> inLog, inTab;
    for (const MeasureRecord &r : form.Log.Records())
      if (r.Tool == tool) inLog << r.Number;
    for (const MeasureRecord &r : form.RecordsOf(tool)) inTab << r.Number;
    EXPECT_EQ(inTab, inLog);
  }
  // Lengths and pixels: two groups of five rows.
  EXPECT_EQ(form.SummaryOf(mtLine)->rowCount(), 10);
}

// Deleting most of a long tab at once, in scattered runs, and clearing it.
TEST(LogWindowTest, LargeDeletionsLeaveTheRowsAndSummaryOfWhatRemains) {
  TMensurLogForm form;
  QRandomGenerator g(7);
  QList<MeasureRecord> bulk;
  for (int i = 0; i < 10000; ++i) {
    MeasureRecord r = Random(g, mtLine);
    r.Number = i + 1;
    bulk << r;
  }
  form.AddRecords(bulk);
  QTableWidget *table = form.TableOf(mtLine);
  QList<int> keptNumbers;
  QItemSelection chosen;
  for (int r = 0; r < 10000; ++r) {
    // Runs of seven rows kept between runs of fourteen deleted; the first
    // and the last row deleted.
    if ((r / 7) % 3 != 1 || r == 0 || r == 9999)
      chosen.select(table->model()->index(r, 0), table->model()->index(r, 0));
    else keptNumbers << r + 1;
  }
  table->selectionModel()->select(chosen, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  form.DeleteButtonClick();
  QList<int> shown;
  for (const MeasureRecord &r : form.RecordsOf(mtLine)) shown << r.Number;
  EXPECT_EQ(shown, keptNumbers);
  ExpectTabAsBuiltAfresh(form, mtLine);
  auto yes = immtest::answerModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
  form.ClearButtonClick();
  EXPECT_TRUE(*yes);
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_TRUE(form.RecordsOf(mtLine).isEmpty());
  ExpectTabAsBuiltAfresh(form, mtLine);
}

TEST(LogWindowTest, MixedUnitsAreAveragedInTheFirstAndTheLabelsSaySo) {
  TMensurLogForm form;
  auto line = [](double length, const char *unit) {
    MeasureRecord r;
    r.When = QDateTime::currentDateTime();
    r.Unit = QString::fromUtf8(unit);
    r.Tool = mtLine;
    r.Values = {length, 0.0};
    return r;
  };
  form.AddMeasurement(line(1.0, "мм"));
  QTableWidget *summary = form.SummaryOf(mtLine);
  EXPECT_EQ(summary->item(1, 0)->text(), QStringLiteral("Среднее"));
  EXPECT_EQ(form.TableOf(mtLine)->horizontalHeaderItem(5)->text(), QStringLiteral("Длина, мм"));
  form.AddMeasurement(line(3000.0, "мкм"));
  EXPECT_EQ(summary->item(1, 0)->text(), QStringLiteral("Среднее, мм"));
  EXPECT_EQ(summary->item(1, 5)->text(), QStringLiteral("2,00"));
  EXPECT_EQ(form.TableOf(mtLine)->horizontalHeaderItem(5)->text(), QStringLiteral("Длина"));
  form.AddMeasurement(line(10.0, "пикс"));
  ASSERT_EQ(summary->rowCount(), 10);
  EXPECT_EQ(summary->item(6, 0)->text(), QStringLiteral("Среднее, пикс"));
  EXPECT_EQ(summary->item(6, 5)->text(), QStringLiteral("10,00"));
  // The first record goes: µm lead now.
  form.TableOf(mtLine)->selectRow(0);
  form.DeleteButtonClick();
  EXPECT_EQ(summary->item(1, 0)->text(), QStringLiteral("Среднее, мкм"));
  EXPECT_EQ(summary->item(1, 5)->text(), QStringLiteral("3000,00"));
  ExpectTabAsBuiltAfresh(form, mtLine);
}


TEST(LogWindowTest, AJournalOpensIntoTheWindowOnceAndIsNotWritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Журнал.csv"));
  {
    MeasureJournal journal(path);
    for (int i = 1; i <= 4; ++i) {
      MeasureRecord r;
      r.Number = i;
      r.When = QDateTime(QDate(2026, 3, 14), QTime(9, 0, i));
      r.FileName = QStringLiteral("a.jpg");
      r.Unit = QStringLiteral("мкм");
      r.Tool = i % 2 ? mtLine : mtAngle;
      r.Values = r.Tool == mtLine ? QList<double>{10.0 * i, 0.0} : QList<double>{45.0};
      ASSERT_TRUE(journal.Append(r));
    }
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("5;2026-03-14 09:00");  // cut short
  f.close();
  const QByteArray before = immtest::readFileOrFail(path);
  const QDateTime modified = QFileInfo(path).lastModified();

  TMensurLogForm form;
  form.SetProgramFolder(dir.path());
  EXPECT_EQ(form.Log.NextNumber(), 5);
  ASSERT_TRUE(form.LoadJournal(path));
  EXPECT_EQ(form.TableOf(mtLine)->rowCount(), 2);
  EXPECT_EQ(form.TableOf(mtAngle)->rowCount(), 2);
  EXPECT_EQ(form.SummaryOf(mtLine)->item(1, 5)->text(), QStringLiteral("20,00"));
  // Opened again: nothing twice.
  ASSERT_TRUE(form.LoadJournal(path));
  EXPECT_EQ(form.Log.Records().size(), 4);
  // Deleting journal lines in the window takes no annotation: they have none.
  QSignalSpy removed(&form, &TMensurLogForm::recordsRemoved);
  form.LogTabs->setCurrentIndex(0);
  form.TableOf(mtLine)->selectRow(0);
  form.DeleteButtonClick();
  ASSERT_EQ(removed.size(), 1);
  EXPECT_TRUE(removed.first().at(0).value<QList<int>>().isEmpty());
  EXPECT_EQ(immtest::readFileOrFail(path), before);
  EXPECT_EQ(QFileInfo(path).lastModified(), modified);
  // A new measurement numbers on after the journal's.
  MeasureRecord next;
  next.When = QDateTime::currentDateTime();
  next.Tool = mtLine;
  next.Values = {1.0, 0.0};
  EXPECT_EQ(form.Log.Add(next).Number, 5);

  QString error;
  EXPECT_FALSE(form.LoadJournal(dir.filePath(QStringLiteral("нет.csv")), &error));
  EXPECT_FALSE(error.isEmpty());
}

// Columns are fitted once and then only widened by new texts; each must
// still be as wide as Qt's own fitting of all its texts would make it, and
// no wider (a wider one brings a scroll bar for nothing).
TEST(LogWindowTest, ColumnsAreAsWideAsQtFitsTheirTexts) {
  TMensurLogForm form;
  QRandomGenerator g(3);
  for (MeasureTool tool : LoggedTools()) {
    SCOPED_TRACE(ToolName(tool).toStdString());
    QTableWidget *table = form.TableOf(tool);
    QTableWidget *summary = form.SummaryOf(tool);
    auto add = [&](double value, const char *unit) {
      MeasureRecord r = Random(g, tool);
      for (double &v : r.Values) v = value;
      r.Unit = QString::fromUtf8(unit);
      form.AddMeasurement(r);
    };
    auto fit = [&](int c) {
      int w = qMax(static_cast<QAbstractItemView *>(table)->sizeHintForColumn(c), table->horizontalHeader()->sectionSizeHint(c));
      if (c >= 5) w = qMax(w, static_cast<QAbstractItemView *>(summary)->sizeHintForColumn(c));
      return w;
    };
    // The widths Qt's fitting gives now; the summary's labels span the lead
    // columns, and the file name's column takes what they need beyond them.
    auto fitted = [&] {
      QList<int> w;
      int lead = 0;
      for (int c = 0; c < table->columnCount(); ++c) {
        w << fit(c);
        if (c < 5) lead += w.last();
      }
      const int labels = static_cast<QAbstractItemView *>(summary)->sizeHintForColumn(0);
      if (labels > lead) w[2] += labels - lead;
      return w;
    };
    auto widths = [&](QTableWidget *t) {
      QList<int> w;
      for (int c = 0; c < t->columnCount(); ++c) w << t->columnWidth(c);
      return w;
    };
    // Values that grow in digits record by record: each column exactly fits.
    for (double v : {1.5, 12.25, 1234.5, -98765.25}) {
      add(v, "мкм");
      EXPECT_EQ(widths(table), fitted()) << v;
      EXPECT_EQ(widths(summary), widths(table)) << v;
    }
    // A unit that mixes in and pixels apart change the headers and name the
    // summary's rows: nothing is cut, and no column grows beyond a text.
    for (const char *unit : {"мм", "пикс"}) {
      const QList<int> before = widths(table);
      add(3.5, unit);
      const QList<int> need = fitted();
      const QList<int> now = widths(table);
      for (int c = 0; c < now.size(); ++c) {
        EXPECT_GE(now[c], need[c]) << unit << ", column " << c;
        EXPECT_LE(now[c], qMax(before[c], need[c])) << unit << ", column " << c;
      }
      EXPECT_EQ(widths(summary), now) << unit;
    }
  }
}

// What the shown window is, and what it is when painted whole again.
QImage Shown(TMensurLogForm &form) { return form.screen()->grabWindow(form.winId()).toImage(); }
QImage PaintedWhole(TMensurLogForm &form) {
  for (QWidget *w : form.findChildren<QWidget *>()) w->update();
  form.update();
  QTest::qWait(50);
  return Shown(form);
}

// Adds records of the given tools one by one; after each, the shown window
// must be the window painted whole.
void ExpectEachNewRecordShownAsPaintedWhole(TMensurLogForm &form, QRandomGenerator &g,
                                             const QList<MeasureTool> &tools) {
  for (int i = 0; i < tools.size(); ++i) {
    form.AddMeasurement(Random(g, tools[i]));
    QTest::qWait(50);
    const QImage after = Shown(form);
    const QImage whole = PaintedWhole(form);
    ASSERT_FALSE(whole.isNull());
    EXPECT_TRUE(after == whole) << "record " << i << ", tab "
                                << form.LogTabs->tabText(form.LogTabs->currentIndex()).toStdString();
  }
}

// A new record repaints only part of the window; what the window then
// shows must be what painting it whole shows: the new row in place after
// the scroll, the count in the tab, the slider of the scroll bar, the
// summary, no row left stale.
TEST(LogWindowTest, TheShownWindowAfterEachNewRecordIsTheWindowPaintedWhole) {
  struct Case {
    const char *what;
    MeasureTool tool;
    int rows;  // in the tab before
    QList<MeasureTool> added;
  };
  const Case cases[] = {
      // More rows than the table shows, so new ones scroll it; 99 of them,
      // so the count in the tab gains a digit on the way. A record of
      // another tab and back, records in a row.
      {"a long tab", mtLine, 99, {mtLine, mtLine, mtCircle, mtLine, mtLine, mtCircle, mtCircle}},
      // About as many rows as the table shows: the scroll bar comes, and
      // then its slider shrinks and moves with every record.
      {"a short tab", mtCircle, 4, QList<MeasureTool>(14, mtCircle)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TMensurLogForm form;
    QRandomGenerator g(26);
    QList<MeasureRecord> start;
    for (int i = 0; i < c.rows; ++i) start << Random(g, c.tool);
    form.AddRecords(start);
    form.LogTabs->setCurrentIndex(int(LoggedTools().indexOf(c.tool)));
    form.ShowLog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(50);
    ExpectEachNewRecordShownAsPaintedWhole(form, g, c.added);
    // Both tabs scroll.
    EXPECT_GT(form.TableOf(c.tool)->verticalScrollBar()->maximum(), 0);
  }
}

// The log paints its cells with a delegate of its own: what it shows is what
// Qt's own delegate shows, selected rows, the current cell with the focus,
// cut texts and the summary's labels among them.
TEST(LogWindowTest, CellsLookAsQtsOwnDelegatePaintsThem) {
  TMensurLogForm form;
  QRandomGenerator g(26);
  QList<MeasureRecord> records;
  for (int i = 0; i < 40; ++i) records << Random(g, i % 4 ? mtCircle : mtLine);
  form.AddRecords(records);
  form.LogTabs->setCurrentIndex(int(LoggedTools().indexOf(mtCircle)));
  form.ShowLog();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTableWidget *table = form.TableOf(mtCircle);
  QTableWidget *summary = form.SummaryOf(mtCircle);
  table->setFocus();
  table->setCurrentCell(table->rowCount() - 3, 6);
  for (int r = table->rowCount() - 6; r < table->rowCount() - 2; ++r)
    table->selectionModel()->select(table->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // A file name and a value that no longer fit their columns.
  table->setColumnWidth(2, 40);
  table->setColumnWidth(7, 30);
  QTest::qWait(50);
  const QImage own = form.grab().toImage();
  for (QTableWidget *t : {table, summary})
    EXPECT_TRUE(t->itemDelegate()->property("paintsPlainCells").toBool()) << t->objectName().toStdString();
  table->setItemDelegate(new QStyledItemDelegate(table));
  summary->setItemDelegate(new QStyledItemDelegate(summary));
  QTest::qWait(50);
  const QImage qts = form.grab().toImage();
  ASSERT_FALSE(own.isNull());
  EXPECT_TRUE(own == qts);
}

// The table's header keeps its size hint between records: it still follows
// new header texts (a unit comes in) and a new font, as Qt's own would.
TEST(LogWindowTest, TheHeaderIsAsHighAsQtsOwnWouldBe) {
  TMensurLogForm form;
  QRandomGenerator g(26);
  QTableWidget *table = form.TableOf(mtLine);
  auto fresh = [table] {
    QHeaderView header(Qt::Horizontal);
    header.setModel(table->model());
    header.setFont(table->horizontalHeader()->font());
    return header.sizeHint();
  };
  form.ShowLog();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  MeasureRecord r = Random(g, mtLine);
  r.Unit = QStringLiteral("мкм");
  form.AddMeasurement(r);
  EXPECT_EQ(table->horizontalHeader()->sizeHint(), fresh());
  // Another unit: the headers lose theirs.
  r.Unit = QStringLiteral("мм");
  form.AddMeasurement(r);
  EXPECT_EQ(table->horizontalHeader()->sizeHint(), fresh());
  QFont big = table->font();
  big.setPointSizeF(big.pointSizeF() * 2);
  table->setFont(big);
  QTest::qWait(20);
  const QSize grown = table->horizontalHeader()->sizeHint();
  EXPECT_EQ(grown, fresh());
  EXPECT_GT(table->horizontalHeader()->height(), 0);
  EXPECT_EQ(table->horizontalHeader()->height(), qMax(table->horizontalHeader()->minimumHeight(), grown.height()));
}

// A style that shows the row under the pointer.
class HoverStyle : public QProxyStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override {
    if (element == PE_PanelItemViewItem && (option->state & State_MouseOver)) {
      painter->fillRect(option->rect, kHover);
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
  static constexpr QRgb kHover = 0xffff00ff;
};

// With the pointer resting over the rows, each new record scrolls another
// row under it: in a style that shows the hovered row, that row is shown
// hovered and the one before is not.
TEST(LogWindowTest, TheHoveredRowFollowsTheScrollWhereTheStyleShowsIt) {
  TMensurLogForm form;
  QRandomGenerator g(26);
  QList<MeasureRecord> start;
  for (int i = 0; i < 60; ++i) start << Random(g, mtLine);
  form.AddRecords(start);
  HoverStyle style;
  QTableWidget *table = form.TableOf(mtLine);
  table->setStyle(&style);
  form.ShowLog();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Over the time column, half way down.
  const QPoint over(table->columnViewportPosition(1) + table->columnWidth(1) / 2, table->viewport()->height() / 2);
  QCursor::setPos(table->viewport()->mapToGlobal(over));
  QTest::qWait(50);
  ExpectEachNewRecordShownAsPaintedWhole(form, g, QList<MeasureTool>(4, mtLine));
  // The premise: a hovered row is shown.
  const QImage shown = Shown(form);
  const QPoint at = table->viewport()->mapTo(&form, over) * form.devicePixelRatio();
  EXPECT_EQ(shown.pixel(at.x(), at.y()), HoverStyle::kHover);
  table->setStyle(nullptr);
}

}  // namespace
