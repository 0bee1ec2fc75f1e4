#include "acquire/scan/ScanProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquire/scan/ScanDevice.h"
#include "base/WorkerWindow.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(ScanProgress)
};

}  // namespace

TScanProgress::TScanProgress(ScanDevice &device, const QString &title, QWidget *parent)
    : QDialog(parent), device_(device), run_(device) {
  setObjectName(QStringLiteral("ScanProgress"));
  setWindowTitle(title);
  setModal(true);
  StatusLabel = new QLabel(Texts::tr("Сканирование…"), this);
  StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 1000);
  ProgressBar->setValue(0);
  ProgressBar->setMinimumWidth(360);
  CancelButton = new QPushButton(Texts::tr("Отмена"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(StatusLabel);
  lay->addWidget(ProgressBar);
  lay->addWidget(CancelButton, 0, Qt::AlignRight);
  connect(CancelButton, &QPushButton::clicked, this, &TScanProgress::CancelButtonClick);
  // Called on the scan thread: only a change of the shown figure is posted, so
  // tiny reads never flood the event queue.
  run_.progress = [this](int permille) {
    const int step = permille < 0 ? -1 : permille / 5;
    if (shown_.exchange(step) == step) return;
    QMetaObject::invokeMethod(this, [this, permille] { Progress(permille); }, Qt::QueuedConnection);
  };
}

TScanProgress::~TScanProgress() = default;

void TScanProgress::Progress(int permille) {
  if (permille < 0) {
    ProgressBar->setRange(0, 0);  // busy: the height is not known
  } else {
    ProgressBar->setRange(0, 1000);
    ProgressBar->setValue(permille);
  }
}

ScanOutcome TScanProgress::Run() {
  finished_ = false;
  base::RunBehindWindow(*this, [this] { outcome_ = run_.Run(); });
  finished_ = true;
  accept();
  return std::move(outcome_);
}

void TScanProgress::CancelButtonClick() {
  CancelButton->setEnabled(false);
  StatusLabel->setText(Texts::tr("Отмена сканирования…"));
  run_.Cancel();
}

void TScanProgress::reject() {
  // The window stays until the scanner has stopped.
  if (finished_)
    QDialog::reject();
  else
    CancelButtonClick();
}
