#pragma once
// The working list: the pictures the user works on, in order, each with its
// path and its album tile, and which one is selected. Opening files, a saved
// video frame and a scan all add here; the list widget and the album follow
// its signals. A list being loaded is never interleaved: a picture added
// meanwhile is appended after the whole list, in the order it came.

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "base/PictureScale.h"

class WorkingList : public QObject {
  Q_OBJECT
public:
  explicit WorkingList(QObject *parent = nullptr);

  int Count() const { return int(paths_.size()); }
  // Parallel, in list order.
  const QStringList &Paths() const { return paths_; }
  const QList<QImage> &Tiles() const { return tiles_; }

  // A number that names the entry for as long as it is in the list and is
  // never given to another (what belongs to a picture is kept by it); 0 for
  // an index out of the list.
  int IdAt(int index) const { return index >= 0 && index < Count() ? ids_[index] : 0; }
  int IndexOfId(int id) const { return int(ids_.indexOf(id)); }

  // -1 when none.
  int Selected() const { return selected_; }
  // `index` from -1 to Count() - 1; anything else is ignored.
  void Select(int index);

  // A file: decoded once, for its tile and for showing it. False (nothing
  // added) when the file does not exist. A file the list already holds (a
  // capture or a scan that replaced it) is not listed twice: the entries
  // holding it take the new tile and entryReplaced tells the last of them.
  bool AddImage(const QString &path);
  // A picture already in memory, saved as `path`: its tile is made from it
  // and the file is not read again. It keeps `scale`, the scale it was taken
  // with (none: the one its file says, as for an opened file).
  bool AddImage(const QString &path, const QImage &picture, const base::PictureScale &scale = {});

  // The scale each entry was taken or opened with, fixed when it entered
  // the list; none for an index out of the list.
  base::PictureScale ScaleAt(int index) const {
    return index >= 0 && index < Count() ? scales_[index] : base::PictureScale();
  }
  // Where an opened file's scale comes from (its own tags and the catalogue
  // of the moment); without one, opened files have none.
  void SetFileScaleResolver(std::function<base::PictureScale(const QString &path)> resolver) {
    resolver_ = std::move(resolver);
  }

  // The entries whose file is `path`, in list order.
  QList<int> IndexesOf(const QString &path) const;
  // The entry's file changed on disk: its tile is made anew from it.
  void ReloadTile(int index);

  // The entry's file was saved under another name.
  void SetPath(int index, const QString &path);
  void RemoveAt(int index);
  void Clear();

  // Loading a list of files, whose tiles come ready: BeginLoad, then
  // AppendLoaded for each in order, then EndLoad, which appends what was
  // added meanwhile and returns how many those were.
  void BeginLoad();
  void AppendLoaded(const QString &path, const QImage &tile);
  int EndLoad();
  bool Loading() const { return loading_; }

signals:
  // An entry was appended at `index`. `picture` is its decoded picture when
  // one was at hand (null for the files of a list load, or a file that
  // could not be read).
  void entryAdded(int index, const QImage &picture);
  void entryRemoved(int index);
  // The file of the entry at `index` was written anew and the entry took its
  // new tile; `picture` as for entryAdded.
  void entryReplaced(int index, const QImage &picture);
  // Only the entry's tile changed.
  void tileChanged(int index);
  void selectionChanged(int index);

private:
  struct Pending {
    QString path;
    QImage tile;
    QImage picture;
    base::PictureScale scale;
  };
  void Append(const Pending &p);
  void Take(Pending p);
  // Appends, or replaces the entries already holding the path.
  void Place(const Pending &p);

  QStringList paths_;
  QList<QImage> tiles_;
  QList<int> ids_;
  QList<base::PictureScale> scales_;
  std::function<base::PictureScale(const QString &)> resolver_;
  int nextId_ = 1;
  int selected_ = -1;
  bool loading_ = false;
  QList<Pending> pending_;
};
