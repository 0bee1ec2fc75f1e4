#pragma once
// Camera discovery beside the GUI thread: GigE Vision discovery waits for
// answers from the network, so a window that lists cameras opens at once
// and fills its list when the answer comes.

#include <QList>
#include <QObject>

#include <memory>

#include "acquire/genicam/GenicamCamera.h"

class GenicamDiscovery : public QObject {
  Q_OBJECT
 public:
  explicit GenicamDiscovery(QObject *parent = nullptr);
  // Never waits for a search under way: its answer is dropped.
  ~GenicamDiscovery() override;

  // Starts one search; false (and nothing started) while one runs.
  bool Start();
  bool IsRunning() const;

 signals:
  // On the thread that owns this object.
  void Finished(const QList<GenicamDeviceInfo> &cameras);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};
