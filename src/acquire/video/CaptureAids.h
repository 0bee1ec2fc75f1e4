#pragma once
// The capture window's aids to framing and focusing: the still, and the main
// window's scale overlay over the live picture in the units of the scale the
// next saved frame gets.

#include <QObject>
#include <QString>

#include <optional>

#include "acquire/video/LiveOverlay.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QShortcut;
class QToolButton;
class TCupMaster;

class CaptureAids : public QObject {
  Q_OBJECT
 public:
  // Adds a row of its controls to the window's panel column.
  CaptureAids(TCupMaster *window, QBoxLayout *panelColumn);

  // «Стоп-кадр»: the picture holds its frame while the stream runs.
  QToolButton *StillButton;
  // A window-wide key, so that a focused button or check box (which takes
  // Space and Enter) cannot swallow it.
  QShortcut *StillKey;
  static constexpr int kStillKey = Qt::Key_F8;
  // «Нет», «Отрезок», «Перекрестие», «Сетка» (index = the overlay kind).
  QComboBox *OverlayBox;
  // Which scale the overlay is in, and whether it is the bound or the active one.
  QLabel *OverlayScaleLabel;

  // «Без сжатия»: uncompressed formats first, kept per device in the
  // settings file; disabled where no size is offered both ways.
  QCheckBox *CheckUncompressed;
  void UncompressedClick(bool on);
  void ApplyStoredUncompressed();

  bool StillOn() const;
  // The frame a capture saves while the still is on.
  QImage HeldFrame() const;

  // The overlay's catalogue and place for the window's state now.
  void Refresh();
  // Paints the overlay on the view's painter (its own pixels).
  void Paint(QPainter &p, const QRect &exposed) const;
  // Where the overlay lies now (for the tests).
  LiveOverlayPlace Place() const;
  const std::optional<::MastBase> &Shown() const { return shown_; }

 private:
  TCupMaster *w_;
  std::optional<::MastBase> shown_;
};
