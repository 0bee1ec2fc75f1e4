#include "acquire/genicam/GenicamDiscovery.h"

#include <QMetaObject>

#include <mutex>
#include <thread>

// What the search thread and the object share; the thread keeps it alive
// past the object.
struct GenicamDiscovery::Shared {
  std::mutex mutex;
  GenicamDiscovery *owner = nullptr;  // null once the object is gone
  bool running = false;
};

GenicamDiscovery::GenicamDiscovery(QObject *parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
}

GenicamDiscovery::~GenicamDiscovery() {
  // A notice posted before this point is removed with the object's posted
  // events; none is posted after it.
  const std::lock_guard lock(shared_->mutex);
  shared_->owner = nullptr;
}

bool GenicamDiscovery::Start() {
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->running) return false;
    shared_->running = true;
  }
  std::thread([shared = shared_] {
    QList<GenicamDeviceInfo> cameras = genicam::ListCameras();
    const std::lock_guard lock(shared->mutex);
    shared->running = false;
    if (GenicamDiscovery *owner = shared->owner)
      QMetaObject::invokeMethod(
          owner, [owner, cameras = std::move(cameras)] { emit owner->Finished(cameras); }, Qt::QueuedConnection);
  }).detach();
  return true;
}

bool GenicamDiscovery::IsRunning() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->running;
}
