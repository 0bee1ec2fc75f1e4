// The cost of one journal line: the append with its sync to the disk runs on
// the GUI thread at every completed measurement. Compared with the same line
// written without the sync, and with building the log window's table.
//   build/bench/journal_bench [--benchmark_repetitions=9]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "measure/MensurJournal.h"
#include "measure/MensurLog.h"

namespace {

MeasureRecord Circle(int n) {
  MeasureRecord r;
  r.Number = n;
  r.When = QDateTime::currentDateTime();
  r.FileName = QStringLiteral("Шлиф 12.jpg");
  r.ScaleName = QStringLiteral("Объектив 10");
  r.Unit = QStringLiteral("мкм");
  r.Tool = mtCircle;
  r.Values = {50.25, 100.5, 7931.6, 315.7, 150.7, 150.2};
  return r;
}

void BM_JournalAppendSynced(benchmark::State &state) {
  QTemporaryDir dir;
  MeasureJournal journal(dir.filePath(QStringLiteral("Журнал.csv")));
  int n = 0;
  for (auto _ : state)
    if (!journal.Append(Circle(++n))) state.SkipWithError("append failed");
}
BENCHMARK(BM_JournalAppendSynced)->Unit(benchmark::kMicrosecond);

// The same bytes appended with no sync: what the sync costs.
void BM_LineAppendUnsynced(benchmark::State &state) {
  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("plain.csv")));
  int n = 0;
  for (auto _ : state) {
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) state.SkipWithError("open");
    f.write(JoinDelimited({JournalFields(Circle(++n), QLatin1Char(','))}, QLatin1Char(';'), QStringLiteral("\r\n"))
                .toUtf8());
    f.close();
  }
}
BENCHMARK(BM_LineAppendUnsynced)->Unit(benchmark::kMicrosecond);

// The log window's table of one tab, rebuilt at every measurement.
void BM_TableOf(benchmark::State &state) {
  QList<MeasureRecord> records;
  for (int i = 0; i < state.range(0); ++i) records << Circle(i + 1);
  for (auto _ : state) benchmark::DoNotOptimize(BuildLogTable(mtCircle, records));
}
BENCHMARK(BM_TableOf)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
