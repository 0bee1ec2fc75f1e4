// A new record in the log window when it already holds 100, 1 000 or 10 000
// of them: the row, the summary and the repaint of the shown window. Each
// added row is taken away again outside the timing, so the size stays. And
// the summary rows alone, after a new record and after a deletion.
//   build/bench/log_window_bench [--benchmark_repetitions=9]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLocale>
#include <QTableWidget>

#include "measure/MensurLogWind.h"

namespace {

MeasureRecord Circle(int i) {
  MeasureRecord r;
  r.Number = i;
  r.When = QDateTime::currentDateTime();
  r.FileName = QStringLiteral("Шлиф 12.jpg");
  r.ScaleName = QStringLiteral("Объектив 10");
  r.Unit = i % 7 == 0 ? QStringLiteral("мм") : QStringLiteral("мкм");
  r.Tool = mtCircle;
  r.Values = {50.25 + i % 13, 100.5 + i % 13, 7931.6, 315.7, 150.7, 150.2};
  r.PictureId = 1;
  return r;
}

// The events and the repaint a change leads to, and the repaint that the
// first one asks for while painting (a table laying out its rows then):
// the add pays for its own and not for the deletion's before it.
void Settle() {
  QApplication::processEvents();
  QApplication::processEvents();
}

void BM_AddRecordToLogWindow(benchmark::State &state) {
  TMensurLogForm form;
  QList<MeasureRecord> records;
  for (int i = 1; i <= state.range(0); ++i) records << Circle(i);
  form.AddRecords(records);
  form.ShowLog();
  QApplication::processEvents();
  QTableWidget *table = form.TableOf(mtCircle);
  int n = int(state.range(0));
  for (auto _ : state) {
    form.AddMeasurement(Circle(++n));
    Settle();
    state.PauseTiming();
    table->clearSelection();
    table->selectRow(table->rowCount() - 1);
    form.DeleteButtonClick();
    Settle();
    state.ResumeTiming();
  }
  if (table->rowCount() != state.range(0)) state.SkipWithError("the window did not keep its size");
}
BENCHMARK(BM_AddRecordToLogWindow)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The summary rows alone after a new record: the running sums and the
// texts of the rows, without a window.
void BM_SummaryAfterNewRecord(benchmark::State &state) {
  TabSummary summary(mtCircle);
  for (int i = 1; i <= state.range(0); ++i) summary.Append(Circle(i));
  QStringList labels;
  QList<QStringList> rows;
  int n = int(state.range(0));
  for (auto _ : state) {
    summary.Append(Circle(++n));
    summary.Compute(&labels, &rows);
    benchmark::DoNotOptimize(rows);
    state.PauseTiming();
    summary.RemoveAt({summary.Count() - 1});
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SummaryAfterNewRecord)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Deleting one record from a tab's summary: what is left is summed again.
void BM_SummaryAfterDeletion(benchmark::State &state) {
  TabSummary summary(mtCircle);
  for (int i = 1; i <= state.range(0); ++i) summary.Append(Circle(i));
  int n = int(state.range(0));
  for (auto _ : state) {
    summary.RemoveAt({summary.Count() / 2});
    state.PauseTiming();
    summary.Append(Circle(++n));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SummaryAfterDeletion)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
