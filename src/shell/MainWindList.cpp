// The main window: the working list and the album.
#include "shell/MainWind.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>

#include "workspace/DrawGrid.h"
#include "workspace/ImageControl.h"
#include "imagelib/DecodeMemory.h"
#include "imagelib/ImageLib.h"
#include "workspace/LoadImWin.h"
#include "workspace/WorkingList.h"
#include "workspace/Serviceunit.h"
#include "workspace/TileBatch.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MainWindList)
};

}  // namespace

int TMainForm::SelectedIndex() const { return Images.Selected(); }

void TMainForm::SelectEntry(int index) {
  Images.Select(index);
  const QSignalBlocker block(WorkImageList);
  WorkImageList->setCurrentRow(index);
}

void TMainForm::OpenButtonClick() {
  if (opening_) return;  // one open at a time; the loop below lets clicks through
  const QStringList names =
      imagelib::OpenImagesDialog(Texts::tr("Открытие изображения"), OpenFolder, this);
  TakeBackKeyboard();
  OpenImageFiles(names);
}

// Each picture is weighed by its full decode, which its selection in the
// list makes later even where the open only needs its tile.
QStringList TMainForm::PicturesThatFitInMemory(const QStringList &names) {
  const qint64 available = imagelib::AvailableMemoryBytes();
  if (available < 0) return names;
  imagelib::FitAllocationLimit(available);
  QStringList kept, refused;
  for (const QString &name : names) {
    const qint64 bytes = imagelib::DecodeBytes(name);
    switch (imagelib::WeighDecode(bytes, available)) {
      case imagelib::DecodeFit::Fits:
        kept << name;
        break;
      case imagelib::DecodeFit::Refuse:
        refused << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(name), imagelib::MemorySizeText(bytes));
        break;
      case imagelib::DecodeFit::Ask:
        if (QMessageBox::question(
                this, QStringLiteral("Vizorta Mensur"),
                Texts::tr("Изображение «%1» займёт в памяти %2, а свободно сейчас %3.\n\n"
                               "Открыть его? Другим программам памяти может не хватить.")
                    .arg(QDir::toNativeSeparators(name), imagelib::MemorySizeText(bytes),
                         imagelib::MemorySizeText(available)),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
          kept << name;
        break;
    }
  }
  if (!refused.isEmpty())
    QMessageBox::warning(this, QStringLiteral("Vizorta Mensur"),
                         Texts::tr("Не хватит памяти (свободно %1), эти изображения не открыты:\n\n%2")
                             .arg(imagelib::MemorySizeText(available), refused.join(QLatin1Char('\n'))));
  return kept;
}

void TMainForm::OpenImageFiles(const QStringList &requested) {
  if (opening_ || requested.isEmpty()) return;
  opening_ = true;
  const QStringList names = PicturesThatFitInMemory(requested);
  if (names.isEmpty()) {
    opening_ = false;
    return;
  }
  const int n = int(names.size());
  if (n > 1) {
    LoadImageForm->ImageProgressBar->setValue(0);
    LoadImageForm->showCentredOn(this);
  }
  // Tiles are decoded ahead of the loop on a pool of their own, the last
  // file's picture beside them; the loop takes them in list order, so the
  // list, the progress and the selection are those of a file-by-file open.
  // The new picture cannot take the old one's buffer (the old one is shown
  // meanwhile): where the two together would pass the decoding budget, the
  // old one goes first.
  if (qint64(WorkBitmap.sizeInBytes()) + imagelib::DecodeBytes(names.last()) > TileBatch::kDefaultBudget) {
    WorkImage->clearPicture();
    shownOverlay_.reset();
    WorkBitmap = QImage();
  }
  TileBatch tiles(names, kTileW, kTileH, ButtonFaceColour());
  Images.BeginLoad();
  for (int i = 0; i < n; ++i) {
    QCoreApplication::processEvents();
    // The windows keep painting while the tile is decoded.
    const QImage tile = tiles.waitForTile(i);
    const QString &path = names[i];
    Images.AppendLoaded(path, tile);
    if (i == n - 1) {
      QString error;
      WorkBitmap = tiles.takePicture(&error);  // empty when the file cannot be read
      loadError_ = WorkBitmap.isNull() ? error : QString();
      endsEarly_ = !WorkBitmap.isNull() && imagelib::FileEndsEarly(path);
      LayoutAlbum(DrawGridAlbum, Images.Count(), kTileW, kTileH);
      UpdateToolStates();
      SelectEntry(WorkImageList->count() - 1);
      OpenFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');
      SelectAlbumCell(DrawGridAlbum, SelectedIndex());
      RedisplayImage(true);
      DrawGridAlbum->viewport()->update();
    }
    if (n >= 2) LoadImageForm->ImageProgressBar->setValue(i * 100 / (n - 1));
  }
  if (n > 1) LoadImageForm->hide();
  // What came meanwhile (a saved frame, a scan) goes after the opened files.
  Images.EndLoad();
  opening_ = false;
}

void TMainForm::AddImageFile(const QString &path) { Images.AddImage(path); }

void TMainForm::AddImageFile(const QString &path, const QImage &picture) { Images.AddImage(path, picture); }

void TMainForm::ImagesEntryAdded(int index, const QImage &picture) {
  WorkImageList->addItem(QFileInfo(ImagePaths[index]).fileName());
  if (Images.Loading()) return;  // the open shows its last file itself
  LayoutAlbum(DrawGridAlbum, Images.Count(), kTileW, kTileH);
  UpdateToolStates();
  SelectEntry(index);
  if (picture.isNull()) {
    LoadSelectedImage();
    return;
  }
  WorkBitmap = picture;  // decoded once, for the tile and for the display
  loadError_.clear();
  endsEarly_ = false;
  UpdateToolStates();
  SelectAlbumCell(DrawGridAlbum, index);
  RedisplayImage(true);
}

void TMainForm::ImagesEntryReplaced(int index, const QImage &picture) {
  DrawGridAlbum->viewport()->update();
  if (Images.Loading()) return;
  SelectEntry(index);
  if (picture.isNull()) {
    LoadSelectedImage();
    return;
  }
  WorkBitmap = picture;
  loadError_.clear();
  UpdateToolStates();
  SelectAlbumCell(DrawGridAlbum, index);
  RedisplayImage(true);
}

bool TMainForm::ReadWorkBitmap(const QString &path) {
  QString error;
  endsEarly_ = false;
  if (imagelib::LoadImageFile(path, WorkBitmap, &error)) {
    loadError_.clear();
    endsEarly_ = imagelib::FileEndsEarly(path);
    return true;
  }
  WorkBitmap = QImage();
  loadError_ = error;
  return false;
}

void TMainForm::ImagesEntryRemoved(int index) {
  {
    const QSignalBlocker block(WorkImageList);
    delete WorkImageList->takeItem(index);
  }
  LayoutAlbum(DrawGridAlbum, Images.Count(), kTileW, kTileH);
  DropAnnotationsOfClosedEntries();
}

void TMainForm::LoadSelectedImage() {
  if (ImagePaths.isEmpty()) return;
  const int i = SelectedIndex();
  if (i < 0 || i >= ImagePaths.size()) return;
  ReadWorkBitmap(ImagePaths[i]);
  UpdateToolStates();
  SelectAlbumCell(DrawGridAlbum, i);
  RedisplayImage(true);
}

void TMainForm::WorkImageListClick() {
  AlbumClickArmed = false;
  LoadSelectedImage();
  AlbumClickArmed = true;
}

void TMainForm::DrawGridAlbumClick() {
  if (!AlbumClickArmed) return;
  const int index = DrawGridAlbum->col() + DrawGridAlbum->row() * DrawGridAlbum->colCount();
  if (index < WorkImageList->count()) {
    SelectEntry(index);
  } else {
    SelectEntry(WorkImageList->count() - 1);
    SelectAlbumCell(DrawGridAlbum, SelectedIndex());
  }
  LoadSelectedImage();
}

void TMainForm::DrawGridAlbumDrawCell(QPainter &p, int col, int row, const QRect &rect) {
  const QRect r = rect.adjusted(4, 4, -4, -4);
  const int index = col + row * DrawGridAlbum->colCount();
  if (index < BtnImageList.size()) p.drawImage(r.topLeft(), BtnImageList[index]);
  else p.fillRect(r, ButtonFaceColour());
}

void TMainForm::RemoveEntry(int index) { Images.RemoveAt(index); }

void TMainForm::ClosePicButtonClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  {
    const QSignalBlocker block(WorkImageList);
    RemoveEntry(index);
  }
  if (WorkImageList->count() == 0) {
    WorkImage->clearPicture();
    shownOverlay_.reset();
    StatusPanel0->clear();  // no path of a picture no longer listed
  } else {
    SelectEntry(index > 0 ? index - 1 : 0);
    LoadSelectedImage();
  }
  UpdateToolStates();
  DrawGridAlbum->viewport()->update();
}

void TMainForm::CloseAllPicButtonClick() {
  {
    const QSignalBlocker block(WorkImageList);
    while (WorkImageList->count() > 0) {
      const int index = qMax(0, SelectedIndex());
      RemoveEntry(index);
      if (WorkImageList->count() > 0) SelectEntry(index > 0 ? index - 1 : 0);
    }
  }
  WorkImage->clearPicture();
  shownOverlay_.reset();
  StatusPanel0->clear();
  UpdateToolStates();
  DrawGridAlbum->viewport()->update();
}

void TMainForm::WorkImageListKeyDown(int key) {
  if (key != Qt::Key_Delete) return;
  if (SelectedIndex() < 0) return;
  ClosePicButtonClick();
}

