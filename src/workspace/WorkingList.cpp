#include "workspace/WorkingList.h"

#include <QFileInfo>

#include "imagelib/ImageLib.h"
#include "workspace/Serviceunit.h"

WorkingList::WorkingList(QObject *parent) : QObject(parent) {}

void WorkingList::Select(int index) {
  if (index < -1 || index >= Count() || index == selected_) return;
  selected_ = index;
  emit selectionChanged(index);
}

bool WorkingList::AddImage(const QString &path) {
  if (!QFileInfo::exists(path)) return false;
  QImage picture;
  imagelib::LoadImageFile(path, picture);
  Take({path, MakeThumbnailTile(picture, kTileW, kTileH), picture});
  return true;
}

bool WorkingList::AddImage(const QString &path, const QImage &picture) {
  Take({path, MakeThumbnailTile(picture, kTileW, kTileH), picture});
  return true;
}

void WorkingList::Take(Pending p) {
  if (loading_) pending_.append(std::move(p));
  else Append(p);
}

void WorkingList::Append(const Pending &p) {
  paths_.append(p.path);
  tiles_.append(p.tile);
  ids_.append(nextId_++);
  emit entryAdded(Count() - 1, p.picture);
}

void WorkingList::SetPath(int index, const QString &path) {
  if (index >= 0 && index < Count()) paths_[index] = path;
}

void WorkingList::RemoveAt(int index) {
  if (index < 0 || index >= Count()) return;
  paths_.removeAt(index);
  tiles_.removeAt(index);
  ids_.removeAt(index);
  // The selection stays on its entry; the removed one's place goes to the
  // entry that took it (the one before, at the end).
  int next = selected_;
  if (index < selected_ || (index == selected_ && selected_ >= Count())) --next;
  emit entryRemoved(index);
  if (next != selected_ || index == selected_) {
    selected_ = next;
    emit selectionChanged(next);
  }
}

void WorkingList::Clear() {
  while (Count() > 0) RemoveAt(Count() - 1);
}

void WorkingList::BeginLoad() { loading_ = true; }

void WorkingList::AppendLoaded(const QString &path, const QImage &tile) { Append({path, tile, QImage()}); }

int WorkingList::EndLoad() {
  loading_ = false;
  const QList<Pending> late = std::move(pending_);
  pending_.clear();
  for (const Pending &p : late) Append(p);
  return int(late.size());
}
