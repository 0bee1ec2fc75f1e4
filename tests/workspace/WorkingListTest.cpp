// The working list without a window: entries, tiles, selection, and adds
// that come while a list is being loaded.
#include <QSignalSpy>
#include <QTemporaryDir>

#include "workspace/Serviceunit.h"
#include "support/TestSupport.h"
#include "workspace/WorkingList.h"

namespace {

QImage Plain(QColor c, int w = 64, int h = 48) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// The tile's colour in its middle, where the picture is.
QRgb Middle(const QImage &tile) { return tile.pixel(tile.width() / 2, tile.height() / 2); }

class WorkingListTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString file(const char *name, QColor c) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    immtest::writeImageOrFail(path, Plain(c));
    return path;
  }
};

TEST_F(WorkingListTest, AFileIsDecodedOnceForItsTileAndItsPicture) {
  WorkingList list;
  QSignalSpy added(&list, &WorkingList::entryAdded);
  const QString red = file("red.png", Qt::red);
  EXPECT_TRUE(list.AddImage(red));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Paths(), QStringList{red});
  ASSERT_EQ(list.Tiles()[0].size(), QSize(kTileW, kTileH));
  EXPECT_EQ(Middle(list.Tiles()[0]), qRgb(255, 0, 0));
  ASSERT_EQ(added.count(), 1);
  EXPECT_EQ(added[0][0].toInt(), 0);
  const QImage picture = added[0][1].value<QImage>();
  EXPECT_EQ(picture.size(), QSize(64, 48));  // handed on for the display
  EXPECT_EQ(picture.pixel(3, 3), qRgb(255, 0, 0));

  // A file that is not there adds nothing.
  EXPECT_FALSE(list.AddImage(dir.filePath("missing.png")));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(added.count(), 1);
}

// A capture or a scan that writes a listed file again (numbering off) does
// not list it twice, whatever spelling of the path it comes under; during a
// list load it waits and then replaces too. Every entry holding the file
// takes the new tile.
TEST_F(WorkingListTest, AFileAlreadyListedIsReplacedNotAddedAgain) {
  WorkingList list;
  const QString frame = file("frame.png", Qt::red);
  const QString other = file("other.png", Qt::gray);
  list.AddImage(frame);
  list.AddImage(other);
  list.BeginLoad();
  list.AppendLoaded(frame, Plain(Qt::red, kTileW, kTileH));  // the open dialog may list it twice
  list.EndLoad();
  ASSERT_EQ(list.Count(), 3);
  QSignalSpy added(&list, &WorkingList::entryAdded);
  QSignalSpy replaced(&list, &WorkingList::entryReplaced);
  QSignalSpy tiles(&list, &WorkingList::tileChanged);

  const QString spelled = dir.path() + QStringLiteral("/./frame.png");
  EXPECT_TRUE(list.AddImage(spelled, Plain(Qt::blue)));
  EXPECT_EQ(list.Paths(), (QStringList{frame, other, frame}));
  EXPECT_EQ(added.count(), 0);
  ASSERT_EQ(replaced.count(), 1);
  EXPECT_EQ(replaced[0][0].toInt(), 2);
  EXPECT_EQ(replaced[0][1].value<QImage>().pixel(1, 1), qRgb(0, 0, 255));
  ASSERT_EQ(tiles.count(), 1);
  EXPECT_EQ(tiles[0][0].toInt(), 0);
  EXPECT_EQ(Middle(list.Tiles()[0]), qRgb(0, 0, 255));
  EXPECT_EQ(Middle(list.Tiles()[1]), Middle(MakeThumbnailTile(Plain(Qt::gray), kTileW, kTileH)));
  EXPECT_EQ(Middle(list.Tiles()[2]), qRgb(0, 0, 255));

  list.BeginLoad();
  immtest::writeImageOrFail(other, Plain(Qt::green));
  EXPECT_TRUE(list.AddImage(other));
  EXPECT_EQ(replaced.count(), 1);  // not during the load
  list.EndLoad();
  EXPECT_EQ(list.Count(), 3);
  ASSERT_EQ(replaced.count(), 2);
  EXPECT_EQ(replaced[1][0].toInt(), 1);
  EXPECT_EQ(Middle(list.Tiles()[1]), qRgb(0, 255, 0));

  // A file written behind the list's back: only its tile is read anew.
  immtest::writeImageOrFail(frame, Plain(Qt::yellow));
  list.ReloadTile(0);
  EXPECT_EQ(Middle(list.Tiles()[0]), qRgb(255, 255, 0));
  EXPECT_EQ(Middle(list.Tiles()[2]), qRgb(0, 0, 255));
  EXPECT_EQ(list.IndexesOf(spelled), (QList<int>{0, 2}));
  EXPECT_EQ(added.count(), 0);
}

TEST_F(WorkingListTest, APictureInMemoryIsNotReadFromItsFile) {
  WorkingList list;
  QSignalSpy added(&list, &WorkingList::entryAdded);
  // The file on disk is red; the picture handed over is blue. Only a second
  // decode could bring red into the list.
  const QString path = file("frame.png", Qt::red);
  const QImage blue = Plain(Qt::blue);
  EXPECT_TRUE(list.AddImage(path, blue));
  EXPECT_EQ(list.Paths(), QStringList{path});
  EXPECT_EQ(Middle(list.Tiles()[0]), qRgb(0, 0, 255));
  ASSERT_EQ(added.count(), 1);
  EXPECT_EQ(added[0][1].value<QImage>().cacheKey(), blue.cacheKey());  // the same picture, not a copy
}

TEST_F(WorkingListTest, AddsDuringALoadGoAfterTheWholeListInOrder) {
  WorkingList list;
  QStringList order;
  QList<bool> withPicture;
  QObject::connect(&list, &WorkingList::entryAdded, [&](int index, const QImage &picture) {
    order << list.Paths()[index];
    withPicture << !picture.isNull();
  });
  list.BeginLoad();
  EXPECT_TRUE(list.Loading());
  list.AppendLoaded("a.jpg", Plain(Qt::gray, kTileW, kTileH));
  EXPECT_TRUE(list.AddImage("frame1.jpg", Plain(Qt::green)));
  list.AppendLoaded("b.jpg", Plain(Qt::gray, kTileW, kTileH));
  EXPECT_TRUE(list.AddImage(file("scan.png", Qt::yellow)));
  list.AppendLoaded("c.jpg", Plain(Qt::gray, kTileW, kTileH));
  EXPECT_EQ(list.Paths(), QStringList({"a.jpg", "b.jpg", "c.jpg"}));  // nothing in between
  EXPECT_EQ(list.EndLoad(), 2);
  EXPECT_FALSE(list.Loading());
  const QStringList expected = {"a.jpg", "b.jpg", "c.jpg", "frame1.jpg", dir.filePath("scan.png")};
  EXPECT_EQ(list.Paths(), expected);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(withPicture, QList<bool>({false, false, false, true, true}));
  EXPECT_EQ(list.Tiles().size(), 5);
  EXPECT_EQ(Middle(list.Tiles()[3]), qRgb(0, 255, 0));
  EXPECT_EQ(list.EndLoad(), 0);  // nothing is appended twice
  EXPECT_EQ(list.Count(), 5);
}

TEST_F(WorkingListTest, RemovalKeepsPathsTilesAndSelectionTogether) {
  WorkingList list;
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  const char *names[] = {"0.png", "1.png", "2.png", "3.png"};
  for (int i = 0; i < 4; ++i) list.AddImage(names[i], Plain(colours[i]));
  QSignalSpy removed(&list, &WorkingList::entryRemoved);
  QSignalSpy selection(&list, &WorkingList::selectionChanged);
  EXPECT_EQ(list.Selected(), -1);
  list.Select(2);
  list.Select(7);  // out of range: ignored
  EXPECT_EQ(list.Selected(), 2);

  struct Step {
    int remove;
    int selectedAfter;
    QStringList paths;
  };
  const Step steps[] = {
      {0, 1, {"1.png", "2.png", "3.png"}},  // an entry before it: the selection moves with its entry
      {2, 1, {"1.png", "2.png"}},           // one after it: unchanged
      {1, 0, {"1.png"}},                    // the selected last one: the one before
      {0, -1, {}},
  };
  for (const Step &s : steps) {
    list.RemoveAt(s.remove);
    EXPECT_EQ(list.Selected(), s.selectedAfter) << s.remove;
    EXPECT_EQ(list.Paths(), s.paths) << s.remove;
    EXPECT_EQ(list.Tiles().size(), s.paths.size());
  }
  EXPECT_EQ(removed.count(), 4);
  list.RemoveAt(0);  // nothing to remove
  EXPECT_EQ(removed.count(), 4);

  // The tiles stay with their paths.
  for (int i = 0; i < 4; ++i) list.AddImage(names[i], Plain(colours[i]));
  list.RemoveAt(1);
  EXPECT_EQ(Middle(list.Tiles()[1]), qRgb(0, 0, 255));
  list.SetPath(1, "saved.png");
  EXPECT_EQ(list.Paths(), QStringList({"0.png", "saved.png", "3.png"}));
  list.Select(2);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Selected(), -1);
  EXPECT_EQ(selection.last()[0].toInt(), -1);
}

}  // namespace
