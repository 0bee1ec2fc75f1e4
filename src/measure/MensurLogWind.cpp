#include "measure/MensurLogWind.h"

#include <QCoreApplication>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QPaintEvent>
#include <QPointer>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QStyleOptionViewItem>
#include <QtMath>

#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

#include "base/RegularFile.h"
#include "base/SafeWrite.h"

#include <array>

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MensurLogWind)
};

}  // namespace

TMensurLogForm *MensurLogForm = nullptr;

namespace {

// The window's title and the caption of its messages.
QString Caption() { return Texts::tr("Журнал измерений"); }
constexpr int kLeadColumns = 5;  // "№", "Время", "Файл", "Масштаб", "Единица"

QTableWidgetItem *Item(const QString &text, bool numeric) {
  auto *item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (numeric) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// The selected rows in order, from the selection's ranges: asking the
// selection model for its rows takes seconds when thousands of scattered
// rows are selected.
QList<int> SelectedRows(const QTableWidget *table) {
  QList<int> rows;
  for (const QItemSelectionRange &range : table->selectionModel()->selection())
    for (int r = range.top(); r <= range.bottom(); ++r) rows << r;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// A log table that, after rows were only added at its end, repaints those
// rows instead of all it shows: Qt lays the view out again after every new
// row and then repaints the whole viewport, which is most of the cost of a
// new record. Any other change (rows removed, columns, fonts) leaves it to
// Qt's full repaint.
class LogTableWidget : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;

  void RowsAppended(int first) {
    if (appendedFrom_ == kNothing) appendedFrom_ = first;
    else if (appendedFrom_ != kAnything) appendedFrom_ = qMin(appendedFrom_, first);
  }
  void LayoutChanged() { appendedFrom_ = kAnything; }
  // The view's slots for a bar put in place of Qt's own.
  void ScrollBarAction(int action) { verticalScrollbarAction(action); }
  void ScrollBarValueChanged(int value) { verticalScrollbarValueChanged(value); }

  void doItemsLayout() override {
    const int from = appendedFrom_;
    appendedFrom_ = kNothing;
    if (from < 0 || from >= rowCount()) {
      QTableWidget::doItemsLayout();
      return;
    }
    // What the full layout does, but the repaint: the scroll bars' ranges,
    // the headers, and the rows' offset, which follows the scroll bar (at
    // its end the last row sits on the bottom edge). Where the offset moves
    // the shown rows are moved, and only what that uncovers is painted.
    QHeaderView *rows = verticalHeader();
    const int before = rows->offset();
    updateGeometries();
    const QScrollBar *bar = verticalScrollBar();
    if (verticalScrollMode() != QAbstractItemView::ScrollPerItem) rows->setOffset(bar->value());
    else if (bar->maximum() > 0 && bar->value() == bar->maximum()) rows->setOffsetToLastSection();
    else rows->setOffsetToSectionPosition(bar->value());
    if (rows->offset() != before) viewport()->scroll(0, before - rows->offset());
    if (!rows->updatesEnabled()) rows->setUpdatesEnabled(true);
    const int top = rowViewportPosition(from);
    if (top < viewport()->height()) viewport()->update(QRect(0, qMax(top, 0), viewport()->width(), viewport()->height()));
  }

 protected:
  void changeEvent(QEvent *event) override {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::LayoutDirectionChange)
      LayoutChanged();
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) hoverShows_ = kUnknown;
    QTableWidget::changeEvent(event);
  }

  // After every scroll Qt asks the display server where the pointer is and
  // repaints the row it left and the row it is over now, for the hovered
  // look. Where the style draws hovered rows as any other that is two rows
  // painted for nothing on each new record.
  void verticalScrollbarValueChanged(int value) override {
    if (HoverShows()) QTableWidget::verticalScrollbarValueChanged(value);
  }

 private:
  // Whether the style paints a hovered row otherwise than a row, plain or
  // selected: asked of the style once, on two small pictures.
  bool HoverShows() {
    if (hoverShows_ == kUnknown) {
      QStyleOptionViewItem option;
      initViewItemOption(&option);
      option.rect = QRect(0, 0, 32, 20);
      option.text = QStringLiteral("8,5");
      option.features |= QStyleOptionViewItem::HasDisplay;
      option.viewItemPosition = QStyleOptionViewItem::Middle;
      auto look = [&](QStyle::State state) {
        QImage picture(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QStyleOptionViewItem o = option;
        o.state |= state;
        QPainter painter(&picture);
        style()->drawControl(QStyle::CE_ItemViewItem, &o, &painter, this);
        return picture;
      };
      const bool shows = look(QStyle::State_MouseOver) != look({}) ||
                         look(QStyle::State_MouseOver | QStyle::State_Selected) != look(QStyle::State_Selected);
      hoverShows_ = shows ? kYes : kNo;
    }
    return hoverShows_ == kYes;
  }

  static constexpr int kNothing = -1, kAnything = -2;
  int appendedFrom_ = kNothing;
  enum { kUnknown, kYes, kNo } hoverShows_ = kUnknown;
};

// A scroll bar that repaints what a new range or value changes on it: the
// slider where it was shown and where it is now. Qt repaints the whole bar,
// and with it what lies under it, on each new row of the log, mostly for no
// change at all on the screen.
class LogScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  void sliderChange(SliderChange change) override {
    if ((change != SliderRangeChange && change != SliderValueChange) || !isVisible() ||
        style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
      QScrollBar::sliderChange(change);
      return;
    }
    // Weighed when this turn's changes are done: a new row first widens the
    // range, then moves the value to its end again.
    if (!settling_) {
      settling_ = true;
      QCoreApplication::postEvent(this, new QEvent(SettleEvent()));
    }
  }
  bool event(QEvent *event) override {
    if (event->type() != SettleEvent()) return QScrollBar::event(event);
    settling_ = false;
    const Look now = Current();
    if (!shown_.valid || now.ends != shown_.ends || now.size != shown_.size) update();
    // A margin for what a style draws around its slider (a shadow, a
    // rounded edge).
    else if (now.slider != shown_.slider) update((shown_.slider | now.slider).adjusted(-2, -2, 2, 2));
    shown_ = now;
    return true;
  }
  void paintEvent(QPaintEvent *event) override {
    QScrollBar::paintEvent(event);
    if (event->region().contains(rect())) shown_ = Current();
  }

 private:
  static QEvent::Type SettleEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
  }
  // What the bar's look depends on besides its state: its size, where the
  // slider is, and whether the range is empty or the value at either end
  // (some styles dim the arrows or the whole bar then).
  struct Look {
    bool valid = false;
    QSize size;
    QRect slider;
    int ends = 0;
  };
  Look Current() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.valid = true;
    look.size = size();
    look.slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.ends = (minimum() == maximum() ? 1 : 0) | (value() == minimum() ? 2 : 0) | (value() == maximum() ? 4 : 0);
    return look;
  }
  Look shown_;
  bool settling_ = false;
};

// A header that keeps its size hint: Qt measures every section's text for
// it again on each new row, while only a new text, font or style changes it.
class LogHeaderView : public QHeaderView {
 public:
  explicit LogHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
    // As Qt's own header of a table.
    setSectionsClickable(true);
    setHighlightSections(true);
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { hint_ = QSize(); });
  }
  void setModel(QAbstractItemModel *model) override {
    hint_ = QSize();
    if (QAbstractItemModel *old = this->model()) disconnect(old, nullptr, this, nullptr);
    QHeaderView::setModel(model);
    if (!model) return;
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { hint_ = QSize(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { hint_ = QSize(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { hint_ = QSize(); });
  }
  QSize sizeHint() const override {
    if (!hint_.isValid()) hint_ = QHeaderView::sizeHint();
    return hint_;
  }

 protected:
  bool event(QEvent *event) override {
    switch (event->type()) {
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::LayoutDirectionChange:
      case QEvent::LocaleChange:
        hint_ = QSize();
        break;
      default:
        break;
    }
    return QHeaderView::event(event);
  }

 private:
  mutable QSize hint_;
};

// Paints a cell of the log as Qt's own delegate does, with its text laid
// out once: Qt's lays it out five times (for the parts of the cell, for its
// elision and for the drawing), which was most of the cost of painting a new
// row. Only text on one line that fits its cell is painted so, and only
// after sample cells painted both ways were found alike to the pixel in the
// style, palette, font and pixel ratio at hand; anything else is Qt's.
class LogCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (Plain(opt) && Trusted(painter, opt) && PaintPlain(painter, opt)) return;
    QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  static bool Plain(const QStyleOptionViewItem &o) {
    return o.features == QStyleOptionViewItem::HasDisplay && !o.text.isEmpty() &&
           !(o.state & (QStyle::State_HasFocus | QStyle::State_Editing)) && o.icon.isNull() &&
           !o.text.contains(QLatin1Char('\n')) && !o.text.contains(QChar::LineSeparator);
  }

  static QStyle *StyleOf(const QStyleOptionViewItem &o) {
    return o.widget ? o.widget->style() : QApplication::style();
  }

  // What Qt's CE_ItemViewItem does for a cell of text alone: the panel, then
  // the text where its elision step would put it. False, with nothing
  // painted, where the text takes more than one line or must be elided.
  static bool PaintPlain(QPainter *painter, const QStyleOptionViewItem &o) {
    QStyle *style = StyleOf(o);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, o.widget) + 1;
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(o.direction);
    textOption.setAlignment(QStyle::visualAlignment(o.direction, o.displayAlignment));
    QTextLayout layout(o.text, o.font);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
      layout.endLayout();
      return false;
    }
    line.setLineWidth(o.rect.width() - 2 * margin);
    const bool oneLine = !layout.createLine().isValid();
    const qreal natural = line.naturalTextWidth();
    QRect textRect = o.rect;
    // Unless the selection covers the whole cell the text's rect is its own
    // size, aligned in the cell.
    if (!o.showDecorationSelected)
      textRect = QStyle::alignedRect(o.direction, o.displayAlignment,
                                     QSize(qCeil(natural) + 2 * margin, qCeil(line.height())).boundedTo(o.rect.size()),
                                     o.rect);
    const QRect inner = textRect.adjusted(margin, 0, -margin, 0);
    line.setLineWidth(inner.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const QSize box = layout.boundingRect().size().toSize();
    if (!oneLine || natural > inner.width() || box.height() > inner.height()) return false;
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, o.displayAlignment, box, inner);

    painter->save();
    painter->setClipRect(o.rect, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, painter, o.widget);
    QPalette::ColorGroup group = o.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(o.state & QStyle::State_Active)) group = QPalette::Inactive;
    painter->setPen(o.palette.color(group, o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(inner.x(), placed.top()));
    painter->restore();
    return true;
  }

  // Whether cells painted here look as Qt paints them, found once for each
  // style, palette, font, direction and pixel ratio: sample cells, plain and
  // selected, in an active and an inactive window, of both alignments, with
  // and without a background, painted both ways.
  bool Trusted(QPainter *painter, const QStyleOptionViewItem &o) const {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    QStyle *style = StyleOf(o);
    // Shared by the log's tables, which paint alike.
    static QList<Probe> probes;
    for (const Probe &p : probes)
      if (p.style == style && p.palette == o.palette.cacheKey() && p.font == o.font && p.ratio == ratio &&
          p.direction == o.direction && p.wholeSelected == o.showDecorationSelected)
        return Told(p.alike);
    Probe probe{style, o.palette.cacheKey(), o.font, ratio, o.direction, o.showDecorationSelected, true};
    const QSize size(140, qMax(o.rect.height(), 8));
    auto picture = [&](const QStyleOptionViewItem &cell, bool alone) {
      QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(ratio);
      image.fill(Qt::transparent);
      QPainter p(&image);
      if (alone) PaintPlain(&p, cell);
      else StyleOf(cell)->drawControl(QStyle::CE_ItemViewItem, &cell, &p, cell.widget);
      return image;
    };
    const QString texts[] = {QStringLiteral("12345,67"), QStringLiteral("Wavy AV, 12.jpg")};
    for (const QString &text : texts)
      for (Qt::Alignment align : {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter})
        for (QStyle::State state : std::array<QStyle::State, 3>{
                 QStyle::State_Active, QStyle::State_Active | QStyle::State_Selected, QStyle::State_Selected})
          for (bool brush : {false, true}) {
            QStyleOptionViewItem cell = o;
            cell.rect = QRect(QPoint(0, 0), size);
            cell.text = text;
            cell.displayAlignment = align;
            cell.state = (o.state & ~(QStyle::State_Active | QStyle::State_Selected | QStyle::State_MouseOver)) | state;
            cell.backgroundBrush = brush ? o.palette.brush(QPalette::Button) : QBrush();
            probe.alike = probe.alike && picture(cell, true) == picture(cell, false);
          }
    probes << probe;
    return Told(probe.alike);
  }
  // For the tests: whether cells are painted here.
  bool Told(bool alike) const {
    if (alike && !told_) {
      told_ = true;
      const_cast<LogCellDelegate *>(this)->setProperty("paintsPlainCells", true);
    }
    return alike;
  }

  struct Probe {
    QPointer<QStyle> style;
    qint64 palette;
    QFont font;
    qreal ratio;
    Qt::LayoutDirection direction;
    bool wholeSelected;
    bool alike;
  };
  mutable bool told_ = false;
};

LogTableWidget *AsLogTable(QTableWidget *table) { return static_cast<LogTableWidget *>(table); }


}  // namespace

TMensurLogForm::TMensurLogForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MensurLogForm"));
  setWindowTitle(Caption());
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
  LogTabs->installEventFilter(this);
  layout->addWidget(LogTabs, 1);
  for (MeasureTool tool : LoggedTools()) {
    auto *page = new QWidget(LogTabs);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    pageLayout->setSpacing(0);
    auto *table = new LogTableWidget(page);
    table->setObjectName(QStringLiteral("LogTable%1").arg(int(tool)));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // Rows as compact as the summary's.
    table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table->setWordWrap(false);
    table->installEventFilter(this);
    // The view's own links to its bar go with the bar it had.
    auto *bar = new LogScrollBar(Qt::Vertical, table);
    table->setVerticalScrollBar(bar);
    connect(bar, &QScrollBar::actionTriggered, table, &LogTableWidget::ScrollBarAction);
    connect(bar, &QScrollBar::valueChanged, table, &LogTableWidget::ScrollBarValueChanged);
    table->setHorizontalHeader(new LogHeaderView(table));
    table->setItemDelegate(new LogCellDelegate(table));
    auto *summary = new QTableWidget(page);
    summary->setItemDelegate(new LogCellDelegate(summary));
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
    LogTabs->addTab(page, ShownToolName(tool));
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
  CopyButton = button("CopyButton", Texts::tr("Копировать"));
  CopyButton->setToolTip(Texts::tr("Копировать выбранные строки (или все) для электронной таблицы (Ctrl+C)"));
  DeleteButton = button("DeleteButton", Texts::tr("Удалить"));
  DeleteButton->setToolTip(Texts::tr("Удалить выбранные строки из окна (Delete)"));
  SaveButton = button("SaveButton", Texts::tr("Сохранить..."));
  SaveButton->setToolTip(Texts::tr("Сохранить текущую вкладку в файл CSV"));
  ClearButton = button("ClearButton", Texts::tr("Очистить"));
  ClearButton->setToolTip(Texts::tr("Удалить из окна все измерения"));
  OpenJournalButton = button("OpenJournalButton", Texts::tr("Открыть журнал"));
  OpenJournalButton->setToolTip(Texts::tr("Показать в окне измерения из файла журнала (файл не изменится)"));
  ReportButton = button("ReportButton", Texts::tr("Отчёт..."));
  ReportButton->setToolTip(Texts::tr("Сохранить отчёт в PDF: изображения с разметкой и таблицы измерений"));
  PrintReportButton = button("PrintReportButton", Texts::tr("Печать отчёта"));
  PrintReportButton->setToolTip(Texts::tr("Напечатать отчёт"));
  buttons->addStretch(1);
  CloseButton = button("CloseButton", Texts::tr("Закрыть"));
  layout->addLayout(buttons);

  connect(CopyButton, &QPushButton::clicked, this, &TMensurLogForm::CopyButtonClick);
  connect(DeleteButton, &QPushButton::clicked, this, &TMensurLogForm::DeleteButtonClick);
  connect(SaveButton, &QPushButton::clicked, this, &TMensurLogForm::SaveButtonClick);
  connect(ClearButton, &QPushButton::clicked, this, &TMensurLogForm::ClearButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::hide);
  connect(OpenJournalButton, &QPushButton::clicked, this, &TMensurLogForm::OpenJournalButtonClick);
  connect(ReportButton, &QPushButton::clicked, this, &TMensurLogForm::ReportButtonClick);
  connect(PrintReportButton, &QPushButton::clicked, this, &TMensurLogForm::PrintReportButtonClick);

  // Wherever the focus is in the window; the tables' own keys lead to the
  // same actions.
  auto *copy = new QShortcut(QKeySequence::Copy, this);
  connect(copy, &QShortcut::activated, this, &TMensurLogForm::CopyButtonClick);
  auto *remove = new QShortcut(QKeySequence(Qt::Key_Delete), this);
  connect(remove, &QShortcut::activated, this, &TMensurLogForm::DeleteButtonClick);

  for (MeasureTool tool : LoggedTools()) {
    rows_ << QList<MeasureRecord>();
    commonUnits_ << QString();
    stats_ << TabSummary(tool);
    const int tab = TabIndex(tool);
    UpdateHeader(tab);
    UpdateSummary(tab);
    FitColumns(tab, 0);
  }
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
  AppendRows(tool, {kept});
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

void TMensurLogForm::AddRecords(const QList<MeasureRecord> &records) {
  for (const MeasureRecord &r : records) Log.Append(r);
  for (MeasureTool tool : LoggedTools()) {
    QList<MeasureRecord> of;
    for (const MeasureRecord &r : records)
      if (r.Tool == tool) of << r;
    if (!of.isEmpty()) AppendRows(tool, of);
  }
}

const QList<MeasureRecord> &TMensurLogForm::RecordsOf(MeasureTool tool) const {
  static const QList<MeasureRecord> kNone;
  const int i = TabIndex(tool);
  return i >= 0 ? rows_[i] : kNone;
}

void TMensurLogForm::AppendRows(MeasureTool tool, const QList<MeasureRecord> &records) {
  const int tab = TabIndex(tool);
  if (tab < 0 || records.isEmpty()) return;
  QTableWidget *table = tables_[tab];
  const int first = table->rowCount();
  const QString oldCommon = commonUnits_[tab];
  // The unit the tab shares after the new rows, without a pass over the old.
  const QString added = CommonUnit(records);
  commonUnits_[tab] =
      first == 0 ? added : oldCommon.isNull() || added.isNull() || added != oldCommon ? QString() : oldCommon;
  rows_[tab] << records;
  AsLogTable(table)->RowsAppended(first);
  table->setRowCount(first + int(records.size()));
  for (int i = 0; i < records.size(); ++i) {
    const QStringList cells = LogRow(tool, records[i]);
    stats_[tab].Append(records[i]);
    for (int c = 0; c < cells.size(); ++c) {
      // Numbers line up on the right: the running number and the values.
      auto *item = Item(cells[c], c == 0 || c >= kLeadColumns);
      item->setData(Qt::UserRole, records[i].Number);
      table->setItem(first + i, c, item);
    }
  }
  if (first == 0 || commonUnits_[tab] != oldCommon) UpdateHeader(tab);
  UpdateSummary(tab);
  FitColumns(tab, first);
}

void TMensurLogForm::RemoveRows(MeasureTool tool, QList<int> rows) {
  const int tab = TabIndex(tool);
  if (tab < 0) return;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  QTableWidget *table = tables_[tab];
  const QString oldCommon = commonUnits_[tab];
  rows.removeIf([&](int r) { return r < 0 || r >= rows_[tab].size(); });
  if (!rows.isEmpty()) AsLogTable(table)->LayoutChanged();
  table->clearSelection();
  // Runs of neighbouring rows go at once, from the end: a thousand rows
  // deleted are a few model changes, not a thousand.
  for (qsizetype end = rows.size(); end > 0;) {
    qsizetype begin = end - 1;
    while (begin > 0 && rows[begin - 1] == rows[begin] - 1) --begin;
    table->model()->removeRows(rows[begin], int(end - begin));
    end = begin;
  }
  // In place: the list keeps its room, so the next record is no copy of all.
  qsizetype at = 0, next = 0;
  rows_[tab].removeIf([&](const MeasureRecord &) {
    const bool gone = next < rows.size() && rows[next] == at;
    if (gone) ++next;
    ++at;
    return gone;
  });
  commonUnits_[tab] = CommonUnit(rows_[tab]);
  stats_[tab].RemoveAt(rows);
  if (commonUnits_[tab] != oldCommon || rows_[tab].isEmpty()) UpdateHeader(tab);
  UpdateSummary(tab);
  // The labels may name other units now.
  FitLeadColumns(tab);
}

void TMensurLogForm::UpdateHeader(int tab) {
  const MeasureTool tool = LoggedTools()[tab];
  QTableWidget *table = tables_[tab];
  const QList<MeasureRecord> &records = rows_[tab];
  const QStringList header = QStringList{QStringLiteral("№"), Texts::tr("Время"), Texts::tr("Файл"),
                                         Texts::tr("Масштаб"), Texts::tr("Единица")}
                             << LogValueHeader(tool, records.isEmpty() ? QString() : commonUnits_[tab]);
  if (table->columnCount() != header.size()) {
    AsLogTable(table)->LayoutChanged();
    table->setColumnCount(int(header.size()));
    summaries_[tab]->setColumnCount(int(header.size()));
  }
  table->setHorizontalHeaderLabels(header);
  FitHeader(tab);
  UpdateTabText(tab);
}

void TMensurLogForm::UpdateTabText(int tab) {
  const MeasureTool tool = LoggedTools()[tab];
  const QString text = rows_[tab].isEmpty() ? ShownToolName(tool)
                                            : QStringLiteral("%1 (%2)").arg(ShownToolName(tool)).arg(rows_[tab].size());
  // Through the bar: the tab widget's own setTabText lays out and repaints
  // the whole window on every new count.
  QTabBar *bar = LogTabs->tabBar();
  if (bar->tabText(tab) == text) return;
  if (!bar->isVisible() || !bar->updatesEnabled()) {
    bar->setTabText(tab, text);
    return;
  }
  // The bar then repaints every tab and the frame under it; while no tab
  // moves or changes its size, only this tab's text has changed.
  QList<QRect> before;
  for (int i = 0; i < bar->count(); ++i) before << bar->tabRect(i);
  bar->setAttribute(Qt::WA_UpdatesDisabled, true);
  bar->setTabText(tab, text);
  bar->setAttribute(Qt::WA_UpdatesDisabled, false);
  bool moved = false;
  for (int i = 0; i < bar->count(); ++i) moved = moved || bar->tabRect(i) != before.value(i);
  if (moved) bar->update();
  else bar->update(bar->tabRect(tab));
}

void TMensurLogForm::UpdateSummary(int tab) {
  QTableWidget *summary = summaries_[tab];
  QStringList labels;
  QList<QStringList> rows;
  stats_[tab].Compute(&labels, &rows);
  UpdateTabText(tab);
  if (summary->rowCount() != labels.size()) {
    summary->clearSpans();
    summary->setRowCount(int(labels.size()));
    const QBrush face = palette().brush(QPalette::Button);
    for (int r = 0; r < labels.size(); ++r) {
      auto *label = Item(QString(), false);
      label->setBackground(face);
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
      summary->setItem(r, 0, label);
      summary->setSpan(r, 0, 1, kLeadColumns);
      for (int c = kLeadColumns; c < summary->columnCount(); ++c) summary->setItem(r, c, Item(QString(), true));
      summary->setRowHeight(r, fontMetrics().height() + 6);
    }
    int h = 2 * summary->frameWidth();
    for (int r = 0; r < summary->rowCount(); ++r) h += summary->rowHeight(r);
    summary->setFixedHeight(h);
  }
  for (int r = 0; r < labels.size(); ++r) {
    summary->item(r, 0)->setText(labels[r]);
    for (int c = 0; c < rows[r].size(); ++c)
      if (QTableWidgetItem *item = summary->item(r, kLeadColumns + c)) item->setText(rows[r][c]);
  }
}

void TMensurLogForm::FitColumns(int tab, int fromRow) {
  QTableWidget *table = tables_[tab];
  QTableWidget *summary = summaries_[tab];
  if (fromRow == 0) {
    table->resizeColumnsToContents();
    summary->resizeColumnsToContents();
  }
  // The new rows and the summary: a column only grows, to what its texts
  // need, so a long tab is never measured whole. A cell needs what Qt's own
  // fitting gives it: the text, the item's margins and the grid line.
  const QFont font = table->font();
  const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 1;
  auto need = [&](const QTableWidgetItem *item) { return TextWidth(0, font, item->text()) + margin; };
  for (int c = 0; c < table->columnCount(); ++c) {
    int w = table->columnWidth(c);
    if (fromRow > 0)
      for (int r = fromRow; r < table->rowCount(); ++r)
        if (QTableWidgetItem *item = table->item(r, c)) w = qMax(w, need(item));
    if (c >= kLeadColumns) {
      for (int r = 0; r < summary->rowCount(); ++r)
        if (QTableWidgetItem *item = summary->item(r, c)) w = qMax(w, need(item));
      if (fromRow == 0) w = qMax(w, summary->columnWidth(c));
    }
    if (w != table->columnWidth(c)) table->setColumnWidth(c, w);
    if (w != summary->columnWidth(c)) summary->setColumnWidth(c, w);
  }
  FitLeadColumns(tab);
}

int TMensurLogForm::TextWidth(int kind, const QFont &font, const QString &text) {
  TextWidths &widths = widths_[kind];
  if (widths.font != font) {
    widths.font = font;
    widths.of.clear();
  }
  const auto known = widths.of.constFind(text);
  if (known != widths.of.cend()) return *known;
  if (widths.of.size() >= 4096) widths.of.clear();
  const int width = qCeil(QFontMetricsF(font).horizontalAdvance(text));
  widths.of.insert(text, width);
  return width;
}

void TMensurLogForm::FitHeader(int tab) {
  QTableWidget *table = tables_[tab];
  if (table->rowCount() == 0) return;
  // A header that grew (a unit came into it) is not cut short.
  for (int c = 0; c < table->columnCount(); ++c) {
    const int w = table->horizontalHeader()->sectionSizeHint(c);
    if (w > table->columnWidth(c)) {
      table->setColumnWidth(c, w);
      summaries_[tab]->setColumnWidth(c, w);
    }
  }
  FitLeadColumns(tab);
}

void TMensurLogForm::FitLeadColumns(int tab) {
  QTableWidget *table = tables_[tab];
  QTableWidget *summary = summaries_[tab];
  // The summary's labels span the lead columns: room for the longest, bold.
  QFont bold = summary->font();
  bold.setBold(true);
  const int margin = 2 * (summary->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, summary) + 1) + 1;
  int lead = 0, need = 0;
  for (int c = 0; c < kLeadColumns; ++c) lead += table->columnWidth(c);
  for (int r = 0; r < summary->rowCount(); ++r)
    if (QTableWidgetItem *item = summary->item(r, 0))
      need = qMax(need, TextWidth(1, bold, item->text()) + margin);
  if (need > lead) {
    table->setColumnWidth(2, table->columnWidth(2) + need - lead);
    summary->setColumnWidth(2, table->columnWidth(2));
  }
}

QList<MeasureRecord> TMensurLogForm::ChosenRecords() const {
  const MeasureTool tool = CurrentTool();
  QTableWidget *table = TableOf(tool);
  const QList<MeasureRecord> &records = RecordsOf(tool);
  if (!table) return {};
  const QList<int> rows = SelectedRows(table);
  if (rows.isEmpty()) return records;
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
  if (!table) return;
  QList<int> rows = SelectedRows(table);
  rows.removeIf([&](int r) { return r >= RecordsOf(tool).size(); });
  if (rows.isEmpty()) return;
  QList<int> numbers;
  for (int r : rows) numbers << RecordsOf(tool)[r].Number;
  QList<int> linked;
  for (int r : rows)
    if (RecordsOf(tool)[r].PictureId != 0) linked << RecordsOf(tool)[r].Number;
  Log.Remove(numbers);
  RemoveRows(tool, rows);
  emit recordsRemoved(linked);
}

void TMensurLogForm::SaveButtonClick() {
  const MeasureTool tool = CurrentTool();
  QFileDialog dialog(this, Texts::tr("Сохранить журнал"), SaveFolder,
                     Texts::tr("Файлы CSV (*.csv);;Все файлы (*)"));
  dialog.setObjectName(QStringLiteral("SaveLogDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.selectFile(ShownToolName(tool) + QStringLiteral(".csv"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  SaveFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');
  const base::WriteOutcome written = base::WriteFileSafely(path, CsvBytes(ExportRows(tool, RecordsOf(tool))));
  if (!written)
    QMessageBox::critical(this, Caption(),
                          Texts::tr("Не удалось сохранить журнал в файл\n%1\n\n%2")
                              .arg(QDir::toNativeSeparators(path), written.error));
}

void TMensurLogForm::ClearButtonClick() {
  if (Log.Records().isEmpty()) return;
  const auto answer = QMessageBox::question(
      this, Caption(),
      Texts::tr("Удалить из окна все измерения всех инструментов?\nФайл «Журнал.csv» не изменится."),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  QList<int> numbers;
  for (const MeasureRecord &r : Log.Records())
    if (r.PictureId != 0) numbers << r.Number;
  Log.Clear();
  for (MeasureTool tool : LoggedTools()) {
    QList<int> all;
    for (int i = 0; i < RecordsOf(tool).size(); ++i) all << i;
    RemoveRows(tool, all);
  }
  emit recordsRemoved(numbers);
}

bool TMensurLogForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == LogTabs && event->type() == QEvent::LayoutRequest) {
    // A tab's new count asks the tab widget to lay itself out and repaint
    // whole, table and all; while no size it lays out by has changed, there
    // is nothing to move and the tab bar repaints itself.
    QWidget *stack = LogTabs->currentWidget() ? LogTabs->currentWidget()->parentWidget() : nullptr;
    const std::array<QSize, 5> sizes = {LogTabs->size(), LogTabs->tabBar()->sizeHint(),
                                        LogTabs->tabBar()->minimumSizeHint(),
                                        stack ? stack->sizeHint() : QSize(), stack ? stack->minimumSizeHint() : QSize()};
    if (sizes == tabsLaidOut_) return true;
    tabsLaidOut_ = sizes;
    return QDialog::eventFilter(watched, event);
  }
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

bool TMensurLogForm::LoadJournal(const QString &path, QString *error) {
  QFile file(path);
  // A journal chosen in the open dialog may be a fifo: never waited on.
  if (!base::OpenRegularFile(file, QIODevice::ReadOnly, error)) return false;
  const JournalReadBack back = ReadJournal(file.readAll());
  file.close();
  // A line of this run is in the window already (same number, tool and time).
  QSet<QString> shown;
  auto key = [](const MeasureRecord &r) {
    return QStringLiteral("%1|%2|%3").arg(r.Number).arg(int(r.Tool)).arg(r.When.toString(Qt::ISODate));
  };
  for (const MeasureRecord &r : Log.Records()) shown.insert(key(r));
  QList<MeasureRecord> fresh;
  for (const MeasureRecord &r : back.Records)
    if (!shown.contains(key(r))) fresh << r;
  AddRecords(fresh);
  if (!fresh.isEmpty()) {
    LogTabs->setCurrentIndex(TabIndex(fresh.last().Tool));
    if (QTableWidget *t = TableOf(fresh.last().Tool)) t->scrollToBottom();
  }
  return true;
}

void TMensurLogForm::OpenJournalButtonClick() {
  QFileDialog dialog(this, Texts::tr("Открыть журнал"), Journal.Path().isEmpty() ? SaveFolder : Journal.Path(),
                     Texts::tr("Файлы CSV (*.csv);;Все файлы (*)"));
  dialog.setObjectName(QStringLiteral("OpenJournalDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  QString error;
  if (!LoadJournal(path, &error))
    QMessageBox::critical(this, Caption(),
                          Texts::tr("Не удалось прочитать журнал\n%1\n\n%2").arg(QDir::toNativeSeparators(path), error));
}

QList<ReportPicture> TMensurLogForm::ReportSections() const {
  return ReportSource ? ReportSource() : SectionsByFileName(Log.Records());
}

bool TMensurLogForm::WriteReport(const QString &path, QString *error) {
  const QList<ReportPicture> sections = ReportSections();
  QProgressDialog progress(Texts::tr("Отчёт: изображения и таблицы..."), Texts::tr("Отмена"), 0,
                           int(sections.size()), this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  bool cancelled = false;
  const QByteArray pdf = ReportPdf(sections, QPageLayout(), [&](int done, int) {
    progress.setValue(done);
    cancelled = progress.wasCanceled();
    return !cancelled;
  });
  if (cancelled) {
    if (error) *error = QString();
    return false;
  }
  if (pdf.isEmpty()) {
    if (error) *error = Texts::tr("отчёт не удалось составить");
    return false;
  }
  const base::WriteOutcome written = base::WriteFileSafely(path, pdf);
  if (!written && error) *error = written.error;
  return bool(written);
}

void TMensurLogForm::ReportButtonClick() {
  if (Log.Records().isEmpty()) {
    QMessageBox::information(this, Caption(), Texts::tr("В окне нет измерений для отчёта."));
    return;
  }
  QFileDialog dialog(this, Texts::tr("Сохранить отчёт"), SaveFolder,
                     Texts::tr("Документы PDF (*.pdf);;Все файлы (*)"));
  dialog.setObjectName(QStringLiteral("SaveReportDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  dialog.selectFile(Texts::tr("Отчёт.pdf"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  SaveFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  QString error;
  const bool ok = WriteReport(path, &error);
  QGuiApplication::restoreOverrideCursor();
  if (!ok && !error.isEmpty())
    QMessageBox::critical(this, Caption(),
                          Texts::tr("Не удалось сохранить отчёт в файл\n%1\n\n%2")
                              .arg(QDir::toNativeSeparators(path), error));
}

void TMensurLogForm::PrintReportButtonClick() {
  if (Log.Records().isEmpty()) {
    QMessageBox::information(this, Caption(), Texts::tr("В окне нет измерений для отчёта."));
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter);
  printer.setDocName(Texts::tr("Отчёт об измерениях"));
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName(QStringLiteral("PrintReportDialog"));
  if (dialog.exec() != QDialog::Accepted) return;
  QString error;
  if (!PrintReport(printer, &error)) QMessageBox::critical(this, Caption(), error);
}

bool TMensurLogForm::PrintReport(QPrinter &printer, QString *error) {
  auto fail = [error](const QString &why) {
    if (error) *error = why;
    return false;
  };
  // Without a print service Qt's printer is a PDF printer with no file.
  if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
    return fail(Texts::tr("Принтер не выбран: в системе нет доступного принтера.\n"
                               "Сохраните отчёт в PDF кнопкой «Отчёт...»."));
  QPainter p;
  if (!p.begin(&printer)) return fail(Texts::tr("Не удалось начать печать отчёта."));
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  PaintReport(p, printer, ReportSections());
  const bool ended = p.end();
  QGuiApplication::restoreOverrideCursor();
  if (!ended || printer.printerState() == QPrinter::Error) return fail(Texts::tr("Ошибка печати отчёта."));
  return true;
}
