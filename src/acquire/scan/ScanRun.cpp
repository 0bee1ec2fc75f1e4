/*
 * Drives one scan from start to picture and words its outcome for the user. Run() goes frame by
 * frame: it starts the device, gives the frame's parameters to an image builder, feeds it the
 * pieces read and closes the frame, until the builder has a complete picture. Each way out passes
 * through the finish lambda, which settles the kind of outcome, the message and the picture. The
 * atomic cancelled_ is the one state shared with the thread that calls Cancel().
 */
#include "acquire/scan/ScanRun.h"

#include <QCoreApplication>

#include <cstring>
#include <vector>

#include "acquire/scan/ScanDevice.h"
#include "acquire/scan/ScanImage.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(ScanRun)
};

}  // namespace

// The empty default is a signal: ScanFailureText() then picks a text of its own.
QString ScanStatusAdvice(SANE_Status status) {
  switch (status) {
  case SANE_STATUS_NO_DOCS: return Texts::tr("В устройстве подачи сканера нет документов.");
  case SANE_STATUS_JAMMED: return Texts::tr("В сканере застряла бумага.");
  case SANE_STATUS_COVER_OPEN: return Texts::tr("Крышка сканера открыта.");
  case SANE_STATUS_DEVICE_BUSY: return Texts::tr("Сканер занят. Повторите попытку позже.");
  default: return {};
  }
}

// A number outside the listed ones leaves the switch and is shown as a code, so a backend's own
// status still reaches the user.
QString ScanStatusName(SANE_Status status) {
  switch (status) {
  case SANE_STATUS_GOOD: return QStringLiteral("SANE_STATUS_GOOD");
  case SANE_STATUS_UNSUPPORTED: return QStringLiteral("SANE_STATUS_UNSUPPORTED");
  case SANE_STATUS_CANCELLED: return QStringLiteral("SANE_STATUS_CANCELLED");
  case SANE_STATUS_DEVICE_BUSY: return QStringLiteral("SANE_STATUS_DEVICE_BUSY");
  case SANE_STATUS_INVAL: return QStringLiteral("SANE_STATUS_INVAL");
  case SANE_STATUS_EOF: return QStringLiteral("SANE_STATUS_EOF");
  case SANE_STATUS_JAMMED: return QStringLiteral("SANE_STATUS_JAMMED");
  case SANE_STATUS_NO_DOCS: return QStringLiteral("SANE_STATUS_NO_DOCS");
  case SANE_STATUS_COVER_OPEN: return QStringLiteral("SANE_STATUS_COVER_OPEN");
  case SANE_STATUS_IO_ERROR: return QStringLiteral("SANE_STATUS_IO_ERROR");
  case SANE_STATUS_NO_MEM: return QStringLiteral("SANE_STATUS_NO_MEM");
  case SANE_STATUS_ACCESS_DENIED: return QStringLiteral("SANE_STATUS_ACCESS_DENIED");
  }
  return Texts::tr("код %1").arg(int(status));
}

QString ScanFailureText(SANE_Status status) {
  QString what = ScanStatusAdvice(status);
  if (what.isEmpty()) {
    switch (status) {
    case SANE_STATUS_IO_ERROR: what = Texts::tr("Ошибка ввода-вывода при обмене данными со сканером."); break;
    case SANE_STATUS_NO_MEM: what = Texts::tr("Драйверу сканера не хватило памяти."); break;
    case SANE_STATUS_ACCESS_DENIED: what = Texts::tr("Нет доступа к сканеру."); break;
    case SANE_STATUS_INVAL: what = Texts::tr("Сканер не принял заданные параметры."); break;
    case SANE_STATUS_UNSUPPORTED: what = Texts::tr("Сканер не поддерживает эту операцию."); break;
    case SANE_STATUS_EOF: what = Texts::tr("Сканер закончил передачу раньше времени."); break;
    default: what = Texts::tr("Сканер сообщил об ошибке."); break;
    }
  }
  // Both parts go in with one arg() call, so a percent sign inside the first text is not taken for
  // a place marker.
  return Texts::tr("Сканирование не удалось. %1\n(состояние SANE: %2)").arg(what, ScanStatusName(status));
}

// The flag is set first, so that when the device breaks off because of the second call, finish
// already sees a cancel and not a failure. Nothing resets it: a cancelled ScanRun stays cancelled.
void ScanRun::Cancel() {
  cancelled_ = true;
  device_.Cancel();
}

ScanOutcome ScanRun::Run() {
  ScanOutcome out;
  ScanImageBuilder builder;
  // A chunkSize of zero or less still gives a buffer of 4096 bytes.
  std::vector<SANE_Byte> buffer(size_t(qMax(chunkSize, 4096)));
  // Every end goes through here, so the device is always left idle.
  auto finish = [&](ScanOutcome::Kind kind, SANE_Status status, QString message) {
    // Read before the cancel below, because that call can bring a fault of its own, and the two
    // are treated differently.
    const QString faultBefore = device_.Fault();
    device_.Cancel();
    // The user's cancel wins over every other end, even Done: a cancel that comes with the last
    // bytes drops the picture.
    out.kind = cancelled_ ? ScanOutcome::Cancelled : kind;
    out.status = status;
    out.message = out.kind == ScanOutcome::Failed ? message : QString();
    // A driver that crashed or hung is told, also when the user had cancelled:
    // in place of the status it broke off with, or when nothing else is told
    // (it hung in the cancel after a failure of its data).
    const QString fault = faultBefore.isEmpty() ? device_.Fault() : faultBefore;
    // Say the data failed and the driver then hung in the cancel: faultBefore is empty and the
    // message is not, so the first failure stays. Had the user cancelled, the message would be
    // empty and the fault is told.
    if (!fault.isEmpty() && kind != ScanOutcome::Done && (!faultBefore.isEmpty() || out.message.isEmpty()))
      out.message = fault;
    if (out.kind == ScanOutcome::Done) out.image = builder.TakeImage();
    return out;
  };
  auto failStatus = [&](SANE_Status st) {
    // Every failure but a cancel is told, with the status the scanner gave.
    return finish(st == SANE_STATUS_CANCELLED ? ScanOutcome::Cancelled : ScanOutcome::Failed, st,
                  ScanFailureText(st));
  };
  QString error;
  while (!builder.Complete()) {
    // Catches a cancel that came before the first frame or between two, before the device is
    // started again.
    if (cancelled_) return finish(ScanOutcome::Cancelled, SANE_STATUS_CANCELLED, {});
    SANE_Status st = device_.Start();
    if (st != SANE_STATUS_GOOD) return failStatus(st);
    SANE_Parameters p{};
    st = device_.Parameters(&p);
    if (st != SANE_STATUS_GOOD) return failStatus(st);
    ScanFrameFormat f;
    // Any number a backend puts there, not only the frames SANE names.
    std::memcpy(&f.kind, &p.format, sizeof f.kind);
    f.lastFrame = p.last_frame;
    f.bytesPerLine = p.bytes_per_line;
    f.pixelsPerLine = p.pixels_per_line;
    f.lines = p.lines;
    f.depth = p.depth;
    if (!builder.BeginFrame(f, &error)) return finish(ScanOutcome::Failed, SANE_STATUS_INVAL, error);
    for (;;) {
      SANE_Int len = 0;
      // Set anew for each read, since the device may point it at bytes lying elsewhere. What is
      // fed on is therefore piece, not buffer.
      const SANE_Byte *piece = buffer.data();
      st = device_.ReadInPlace(&piece, buffer.data(), SANE_Int(buffer.size()), &len);
      if (st == SANE_STATUS_EOF) break;
      if (st != SANE_STATUS_GOOD) return failStatus(st);
      // Checked before Feed(), which would otherwise be told of more bytes than were asked for.
      if (len < 0 || len > SANE_Int(buffer.size()))
        return finish(ScanOutcome::Failed, SANE_STATUS_INVAL,
                      Texts::tr("Сканер сообщил о недопустимом количестве данных (%1 байт).").arg(len));
      if (!builder.Feed(piece, len, &error)) return finish(ScanOutcome::Failed, SANE_STATUS_INVAL, error);
      if (progress) {
        const qint64 total = builder.FrameBytesExpected();
        // An unknown height gives no total to divide by, so -1 is reported instead.
        if (total <= 0) {
          progress(-1);
        } else {
          const double frame = double(builder.FrameBytesReceived()) / double(total);
          // With the second of three frames half read this is 1000 * (1 + 0.5) / 3 = 500.
          progress(int(1000.0 * (builder.FramesDone() + frame) / builder.FramesExpected()));
        }
      }
    }
    // Data that ends before the announced size is how some backends report a
    // cancel: nothing of it is kept.
    const bool shortData = builder.FrameBytesExpected() >= 0 &&
                           builder.FrameBytesReceived() < builder.FrameBytesExpected();
    // shortData counts only when the builder refuses the frame: 600 bytes of 1000 announced then
    // end as Cancelled, and finish drops the error text. With an unknown size it is false, and a
    // refusal is a failure.
    if (!builder.EndFrame(&error))
      return finish(shortData ? ScanOutcome::Cancelled : ScanOutcome::Failed, SANE_STATUS_EOF, error);
    // After the device's last frame there is nothing more to wait for; looping back would call
    // Start() again for colours that will not come.
    if (!builder.Complete() && f.lastFrame)
      return finish(ScanOutcome::Failed, SANE_STATUS_INVAL,
                    Texts::tr("Сканер закончил, не передав всех цветовых кадров."));
  }
  return finish(ScanOutcome::Done, SANE_STATUS_GOOD, {});
}
