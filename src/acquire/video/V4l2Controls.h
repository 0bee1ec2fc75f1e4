#pragma once
// The controls of an open video device, as VIDIOC_QUERY_EXT_CTRL tells them,
// and their values read and set through the device's call table.

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <vector>

class VideoGrabber;

struct V4l2ControlInfo {
  uint32_t id = 0;
  uint32_t type = 0;  // V4L2_CTRL_TYPE_*
  QString name;
  int64_t minimum = 0, maximum = 0, step = 0, defaultValue = 0;
  uint32_t flags = 0;  // V4L2_CTRL_FLAG_*
  uint32_t controlClass = 0;
  int64_t value = 0;
  bool valueKnown = false;
  // Menu entries (index, text) for menus; (index, value as text) for integer menus.
  QList<QPair<int64_t, QString>> menu;

  bool inactive() const;
  bool readOnly() const;
  // False when the device reports a range that cannot be offered (minimum
  // above maximum, an integer step of 0): the row is shown disabled.
  bool usable() const;
};

struct V4l2ControlClass {
  uint32_t id = 0;
  QString name;
};

// Every control of the device except the disabled ones, in the driver's
// order; `classes` receives the control classes with their names.
std::vector<V4l2ControlInfo> QueryControls(const VideoGrabber &grabber,
                                           std::vector<V4l2ControlClass> *classes = nullptr);
// Sets a control and reads back what the device keeps; false with errno set
// when the device refuses.
bool SetControlValue(const VideoGrabber &grabber, const V4l2ControlInfo &control, int64_t value,
                     int64_t *kept = nullptr);
