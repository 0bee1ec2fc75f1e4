#include "measure/MensurLogWind.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/SafeWrite.h"

TMensurLogForm *MensurLogForm = nullptr;

namespace {

const QString kCaption = QStringLiteral("Журнал измерений");

QTableWidgetItem *Item(const QString &text, bool numeric) {
  auto *item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (numeric) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

TMensurLogForm::TMensurLogForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MensurLogForm"));
  setWindowTitle(kCaption);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setModal(false);
  setSizeGripEnabled(true);
  // Wide enough for the circle tab, the widest, where the screen allows.
  int width = 1200;
  if (QScreen *screen = QGuiApplication::primaryScreen()) width = qMin(width, screen->availableGeometry().width() - 40);
  resize(width, 460);

  auto *layout = new QVBoxLayout(this);
  LogTabs = new QTabWidget(this);
  LogTabs->setObjectName(QStringLiteral("LogTabs"));
  layout->addWidget(LogTabs, 1);
  for (MeasureTool tool : LoggedTools()) {
    auto *page = new QWidget(LogTabs);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    pageLayout->setSpacing(0);
    auto *table = new QTableWidget(page);
    table->setObjectName(QStringLiteral("LogTable%1").arg(int(tool)));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // Rows as compact as the summary's.
    table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table->setWordWrap(false);
    table->installEventFilter(this);
    auto *summary = new QTableWidget(page);
    summary->setObjectName(QStringLiteral("LogSummary%1").arg(int(tool)));
    summary->horizontalHeader()->hide();
    summary->verticalHeader()->hide();
    summary->setSelectionMode(QAbstractItemView::NoSelection);
    summary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summary->setFocusPolicy(Qt::NoFocus);
    summary->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summary->setWordWrap(false);
    // The summary scrolls and sizes its columns with the table above it.
    connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, summary->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, summary,
            [summary](int column, int, int size) { summary->setColumnWidth(column, size); });
    pageLayout->addWidget(table, 1);
    pageLayout->addWidget(summary);
    LogTabs->addTab(page, ToolName(tool));
    tables_ << table;
    summaries_ << summary;
  }

  auto *buttons = new QHBoxLayout;
  auto button = [this, buttons](const char *name, const QString &text) {
    auto *b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  CopyButton = button("CopyButton", QStringLiteral("Копировать"));
  CopyButton->setToolTip(QStringLiteral("Копировать выбранные строки (или все) для электронной таблицы (Ctrl+C)"));
  DeleteButton = button("DeleteButton", QStringLiteral("Удалить"));
  DeleteButton->setToolTip(QStringLiteral("Удалить выбранные строки из окна (Delete)"));
  SaveButton = button("SaveButton", QStringLiteral("Сохранить..."));
  SaveButton->setToolTip(QStringLiteral("Сохранить текущую вкладку в файл CSV"));
  ClearButton = button("ClearButton", QStringLiteral("Очистить"));
  ClearButton->setToolTip(QStringLiteral("Удалить из окна все измерения"));
  buttons->addStretch(1);
  CloseButton = button("CloseButton", QStringLiteral("Закрыть"));
  layout->addLayout(buttons);

  connect(CopyButton, &QPushButton::clicked, this, &TMensurLogForm::CopyButtonClick);
  connect(DeleteButton, &QPushButton::clicked, this, &TMensurLogForm::DeleteButtonClick);
  connect(SaveButton, &QPushButton::clicked, this, &TMensurLogForm::SaveButtonClick);
  connect(ClearButton, &QPushButton::clicked, this, &TMensurLogForm::ClearButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::hide);

  // Wherever the focus is in the window; the tables' own keys lead to the
  // same actions.
  auto *copy = new QShortcut(QKeySequence::Copy, this);
  connect(copy, &QShortcut::activated, this, &TMensurLogForm::CopyButtonClick);
  auto *remove = new QShortcut(QKeySequence(Qt::Key_Delete), this);
  connect(remove, &QShortcut::activated, this, &TMensurLogForm::DeleteButtonClick);

  for (MeasureTool tool : LoggedTools()) Refresh(tool);
}

void TMensurLogForm::SetProgramFolder(const QString &folder) {
  QString f = folder;
  if (!f.isEmpty() && !f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
  Journal.SetPath(f + QStringLiteral("Журнал.csv"));
  SaveFolder = f;
  // Numbers stay unique down the journal across runs.
  Log.SetNextNumber(Journal.LastNumber() + 1);
}

bool TMensurLogForm::AddMeasurement(MeasureRecord record, QString *error) {
  const MeasureRecord &kept = Log.Add(std::move(record));
  bool written = true;
  if (!Journal.Path().isEmpty()) written = Journal.Append(kept, error);
  const MeasureTool tool = kept.Tool;
  Refresh(tool);
  LogTabs->setCurrentIndex(TabIndex(tool));
  if (QTableWidget *t = TableOf(tool)) t->scrollToBottom();
  return written;
}

void TMensurLogForm::ShowLog() {
  show();
  raise();
  activateWindow();
}

int TMensurLogForm::TabIndex(MeasureTool tool) const { return int(LoggedTools().indexOf(tool)); }

QTableWidget *TMensurLogForm::TableOf(MeasureTool tool) const {
  const int i = TabIndex(tool);
  return i >= 0 ? tables_[i] : nullptr;
}

QTableWidget *TMensurLogForm::SummaryOf(MeasureTool tool) const {
  const int i = TabIndex(tool);
  return i >= 0 ? summaries_[i] : nullptr;
}

MeasureTool TMensurLogForm::CurrentTool() const {
  const int i = LogTabs->currentIndex();
  return i >= 0 && i < LoggedTools().size() ? LoggedTools()[i] : mtNone;
}

void TMensurLogForm::Refresh(MeasureTool tool) {
  const int index = TabIndex(tool);
  if (index < 0) return;
  QTableWidget *table = tables_[index];
  QTableWidget *summary = summaries_[index];
  const QList<MeasureRecord> records = Log.RecordsOf(tool);
  const LogTable t = BuildLogTable(tool, records);
  LogTabs->setTabText(index, records.isEmpty() ? ToolName(tool)
                                               : QStringLiteral("%1 (%2)").arg(ToolName(tool)).arg(records.size()));

  table->clearSelection();
  table->setColumnCount(int(t.Header.size()));
  table->setHorizontalHeaderLabels(t.Header);
  table->setRowCount(int(t.Rows.size()));
  for (int r = 0; r < t.Rows.size(); ++r)
    for (int c = 0; c < t.Rows[r].size(); ++c) {
      // Numbers line up on the right: the running number and the values.
      table->setItem(r, c, Item(t.Rows[r][c], c == 0 || c >= t.LeadColumns));
      table->item(r, c)->setData(Qt::UserRole, t.Numbers[r]);
    }

  summary->clearSpans();
  summary->setColumnCount(int(t.Header.size()));
  summary->setRowCount(int(t.SummaryLabels.size()));
  const QBrush face = palette().brush(QPalette::Button);
  for (int r = 0; r < t.SummaryLabels.size(); ++r) {
    auto *label = Item(t.SummaryLabels[r], false);
    label->setBackground(face);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    summary->setItem(r, 0, label);
    summary->setSpan(r, 0, 1, t.LeadColumns);
    for (int c = 0; c < t.Summary[r].size(); ++c) summary->setItem(r, t.LeadColumns + c, Item(t.Summary[r][c], true));
  }
  table->resizeColumnsToContents();
  // Room for the summary texts too, then the same widths below and above.
  summary->resizeColumnsToContents();
  for (int c = 0; c < table->columnCount(); ++c) {
    const int w = qMax(table->columnWidth(c), c >= t.LeadColumns ? summary->columnWidth(c) : 0);
    table->setColumnWidth(c, w);
    summary->setColumnWidth(c, w);
  }
  for (int r = 0; r < summary->rowCount(); ++r) summary->setRowHeight(r, fontMetrics().height() + 6);
  int h = 2 * summary->frameWidth();
  for (int r = 0; r < summary->rowCount(); ++r) h += summary->rowHeight(r);
  summary->setFixedHeight(h);
}

QList<MeasureRecord> TMensurLogForm::ChosenRecords() const {
  const MeasureTool tool = CurrentTool();
  QTableWidget *table = TableOf(tool);
  const QList<MeasureRecord> records = Log.RecordsOf(tool);
  if (!table) return {};
  QList<int> rows;
  for (const QModelIndex &i : table->selectionModel()->selectedRows()) rows << i.row();
  if (rows.isEmpty()) return records;
  std::sort(rows.begin(), rows.end());
  QList<MeasureRecord> chosen;
  for (int r : rows)
    if (r < records.size()) chosen << records[r];
  return chosen;
}

void TMensurLogForm::CopyButtonClick() {
  QApplication::clipboard()->setText(ClipboardText(ExportRows(CurrentTool(), ChosenRecords())));
}

void TMensurLogForm::DeleteButtonClick() {
  const MeasureTool tool = CurrentTool();
  QTableWidget *table = TableOf(tool);
  if (!table || table->selectionModel()->selectedRows().isEmpty()) return;
  QList<int> numbers;
  for (const MeasureRecord &r : ChosenRecords()) numbers << r.Number;
  Log.Remove(numbers);
  Refresh(tool);
}

void TMensurLogForm::SaveButtonClick() {
  const MeasureTool tool = CurrentTool();
  QFileDialog dialog(this, QStringLiteral("Сохранить журнал"), SaveFolder,
                     QStringLiteral("Файлы CSV (*.csv);;Все файлы (*)"));
  dialog.setObjectName(QStringLiteral("SaveLogDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.selectFile(ToolName(tool) + QStringLiteral(".csv"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  SaveFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');
  const base::WriteOutcome written = base::WriteFileSafely(path, CsvBytes(ExportRows(tool, Log.RecordsOf(tool))));
  if (!written)
    QMessageBox::critical(this, kCaption,
                          QStringLiteral("Не удалось сохранить журнал в файл\n%1\n\n%2")
                              .arg(QDir::toNativeSeparators(path), written.error));
}

void TMensurLogForm::ClearButtonClick() {
  if (Log.Records().isEmpty()) return;
  const auto answer = QMessageBox::question(
      this, kCaption,
      QStringLiteral("Удалить из окна все измерения всех инструментов?\nФайл «Журнал.csv» не изменится."),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  Log.Clear();
  for (MeasureTool tool : LoggedTools()) Refresh(tool);
}

bool TMensurLogForm::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress && tables_.contains(static_cast<QTableWidget *>(watched))) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->matches(QKeySequence::Copy)) {
      CopyButtonClick();
      return true;
    }
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      DeleteButtonClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
