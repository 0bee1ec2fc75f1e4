#pragma once
// The profiles of camera settings (CameraProfileStore.h) over the controls
// of a Video4Linux2 device.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "acquire/source/CameraProfileStore.h"
#include "acquire/video/KorvaneCameraSettings.h"
#include "base/SafeWrite.h"

class V4l2PictureControls;

// What the device reports now, as a profile: every available property with
// its value and automatic state.
CameraProfile SnapshotProfile(const V4l2PictureControls &device);

// Puts a profile on an open device: first every automatic mode (switched on,
// or off where a value is kept by hand), then the values, each clamped to the
// range the device reports today. What the device does not have or refuses
// is named (the row labels, once each) and the rest still goes through.
QStringList ApplyProfile(const V4l2PictureControls &device, const CameraProfile &profile);

// Every property back to the default its driver reports, automatic modes
// included (the value first, then the automatic control where its default
// is on). Names what was refused.
QStringList ResetToDriverDefaults(const V4l2PictureControls &device);
