// The capture window's part in re-plugging: the camera that went is opened
// again when it is back under the device folder, and the picture area says so.
#include <QCoreApplication>
#include <QTimer>

#include "acquire/video/Cupture.h"
#include "acquire/video/DeviceReplug.h"
#include "acquire/video/VideoView.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(CuptureReplug)
};

}  // namespace

void TCupMaster::WatchDevicesIn(const QString &folder) {
  delete Replug;
  Replug = new DeviceReplug(*Video, folder, this);
  connect(Replug, &DeviceReplug::Reopened, this, [this](bool streaming) {
    RestartAround([] {});
    const QString text = streaming ? Texts::tr("Устройство подключено снова")
                                   : Texts::tr("Устройство подключено снова, но видеопоток не запущен");
    VideoGrabber1->SetMessage(text);
    if (streaming)
      QTimer::singleShot(2000, VideoGrabber1, [view = VideoGrabber1, text] {
        if (view->Message() == text)
          view->SetMessage(QString());
      });
  });
}
