/*
 * Keeps the opened pictures as parallel lists of paths, tiles, ids and scales with one selected
 * index, and reports changes by signals. AddImage hands an entry to Take, which places it at once
 * or, between BeginLoad and EndLoad, queues it. Place refreshes the entries that already hold the
 * file or else appends a new one. Append and RemoveAt must change all four lists together, as one
 * index serves them all.
 */
#include "workspace/WorkingList.h"

#include <QDir>
#include <QFileInfo>

#include "imagelib/ImageLib.h"
#include "workspace/Serviceunit.h"

WorkingList::WorkingList(QObject *parent) : QObject(parent) {}

void WorkingList::Select(int index) {
  // -1 is accepted and means no selection.
  if (index < -1 || index >= Count() || index == selected_) return;
  selected_ = index;
  emit selectionChanged(index);
}

bool WorkingList::AddImage(const QString &path) {
  if (!QFileInfo::exists(path)) return false;
  QImage picture;
  imagelib::LoadImageFile(path, picture);
  Take({path, MakeThumbnailTile(picture, kTileW, kTileH), picture, {}});
  return true;
}

bool WorkingList::AddImage(const QString &path, const QImage &picture, const base::PictureScale &scale) {
  Take({path, MakeThumbnailTile(picture, kTileW, kTileH), picture, scale});
  return true;
}

void WorkingList::Take(Pending p) {
  if (loading_) pending_.append(std::move(p));
  else Place(p);
}

namespace {

// One file under two spellings (a relative part, a link) is still one file.
QString FileKey(const QString &path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  // canonicalFilePath() is empty for a file that does not exist, so the cleaned absolute path
  // stands in.
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

QList<int> WorkingList::IndexesOf(const QString &path) const {
  QList<int> found;
  const QString key = FileKey(path);
  for (int i = 0; i < Count(); ++i)
    if (FileKey(paths_[i]) == key) found.append(i);
  return found;
}

void WorkingList::Place(const Pending &p) {
  const QList<int> holding = IndexesOf(p.path);
  if (holding.isEmpty()) {
    Append(p);
    return;
  }
  // All tiles are replaced before the first signal, so a slot sees no stale one.
  for (int i : holding) tiles_[i] = p.tile;
  for (int i : holding)
    if (i != holding.last()) emit tileChanged(i);
  emit entryReplaced(holding.last(), p.picture);
}

void WorkingList::ReloadTile(int index) {
  if (index < 0 || index >= Count()) return;
  QImage picture;
  imagelib::LoadImageFile(paths_[index], picture);
  tiles_[index] = MakeThumbnailTile(picture, kTileW, kTileH);
  emit tileChanged(index);
}

void WorkingList::Append(const Pending &p) {
  paths_.append(p.path);
  tiles_.append(p.tile);
  // Ids are not reused after a removal, unlike indexes.
  ids_.append(nextId_++);
  scales_.append(p.scale.Known() || !resolver_ ? p.scale : resolver_(p.path));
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
  scales_.removeAt(index);
  // The selection stays on its entry; the removed one's place goes to the
  // entry that took it (the one before, at the end).
  int next = selected_;
  // With 2 selected, removing 0 gives 1. Removing the selected last entry steps back by one, and
  // removing the only entry gives -1.
  if (index < selected_ || (index == selected_ && selected_ >= Count())) --next;
  emit entryRemoved(index);
  // Also reported when the number stays the same, because another entry now stands there.
  if (next != selected_ || index == selected_) {
    selected_ = next;
    emit selectionChanged(next);
  }
}

void WorkingList::Clear() {
  while (Count() > 0) RemoveAt(Count() - 1);
}

void WorkingList::BeginLoad() { loading_ = true; }

// Skips both the queue and the search for the same file.
void WorkingList::AppendLoaded(const QString &path, const QImage &tile) { Append({path, tile, QImage(), {}}); }

int WorkingList::EndLoad() {
  loading_ = false;
  // Moved out first, with loading_ already off, so a slot that adds an image meanwhile does not
  // alter the list being walked.
  const QList<Pending> late = std::move(pending_);
  pending_.clear();
  for (const Pending &p : late) Place(p);
  return int(late.size());
}
