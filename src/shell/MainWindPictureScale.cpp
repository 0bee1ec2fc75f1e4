// The main window: each picture's own scale beside the active one.
#include "shell/MainWind.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QToolButton>

#include "scales/MastWidgets.h"
#include "scales/ScaleOfPicture.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MainWindPictureScale)
};

}  // namespace

base::PictureScale TMainForm::ShownPictureScale() const { return Images.ScaleAt(SelectedIndex()); }

base::PictureScale TMainForm::ScaleOfOpenedFile(const QString &path) const {
  return ScaleOfFile(imagelib::ReadFileTags(path), MastBase);
}

namespace {

// The picture's scale is the active one: the same unit and value as the
// catalogue stores it, and the same name where the picture has one.
bool IsActive(const ::MastBase &base, const base::PictureScale &s) {
  // An empty catalogue has no active entry to compare with.
  if (base.Count == 0) return false;
  const ScaleEntry e = base.GetEntry(-1);
  const base::PictureScale active = PictureScaleOf(e);
  // The picture's value is narrowed to float first: 0.1 as a double differs from 0.1 stored as a
  // float, and an exact comparison would fail.
  return active.unitCode == s.unitCode && e.UnitsPerPixel == float(s.unitsPerPixel) &&
         (s.name.isEmpty() || active.name == s.name);
}

QString FullCatalogueText(const ::MastBase &base) {
  return Texts::tr("Каталог масштабов полон (%1): масштаб снимка не добавлен, снимок сохраняет свой")
      .arg(base.Capacity);
}

}  // namespace

// Reuses a matching catalogue entry or appends one, which is then the last. Returns false, with
// nothing changed, when the scale is absent and the catalogue is full.
bool TMainForm::MakeScaleActive(const base::PictureScale &s) {
  int index = CatalogueIndexOf(MastBase, s);
  if (index < 0) {
    if (MastBase.Count >= MastBase.Capacity) return false;
    MastBase.AddEntry(EntryOfPictureScale(s));
    index = MastBase.Count - 1;
  }
  MastBase.Current = quint16(index);
  FillNameList(MastBase, MastBox);
  MastLabel->setText(MastBase.LabelText(-1));
  // A visible overlay depends on the scale, so the picture is shown anew, which also resets
  // PointCount. Either branch ends in UpdateScaleNotice.
  if (MastBase.OverlayVisible == 1 && !WorkBitmap.isNull()) RedisplayImage(true);
  else RefreshImageInfo();
  return true;
}

void TMainForm::PictureScaleButtonClick() {
  const base::PictureScale s = ShownPictureScale();
  if (!s.Known() || IsActive(MastBase, s)) return;
  if (!MakeScaleActive(s)) {
    QMessageBox::information(this, QStringLiteral("Vizorta Mensur"), FullCatalogueText(MastBase));
    return;
  }
  // Forgets the index remembered when following began. Marking the picture as followed keeps
  // UpdateScaleNotice from switching the scale for it again.
  chosenScale_ = -1;  // the user's own choice
  followedEntry_ = Images.IdAt(SelectedIndex());
  UpdateScaleNotice();
}

// The entry is a picture id, not a list row; the note is dropped once UpdateScaleNotice runs with
// another picture selected.
void TMainForm::ShowScaleNote(int entry, const QString &text) {
  scaleNoteEntry_ = entry;
  scaleNote_ = text;
  UpdateScaleNotice();
}

void TMainForm::UpdateScaleNotice() {
  const int sel = SelectedIndex();
  const base::PictureScale s = ShownPictureScale();
  const int id = Images.IdAt(sel);
  if (id != scaleNoteEntry_) scaleNote_.clear();
  if (FollowPictureScale && s.Known() && id != 0 && id != followedEntry_) {
    // Once per picture: a choice the user makes while it is shown stands.
    followedEntry_ = id;
    // MakeScaleActive comes back into this method through RefreshImageInfo; followedEntry_ is
    // already set, so the nested call skips this block.
    if (!IsActive(MastBase, s)) {
      const int before = MastBase.Current;
      if (MakeScaleActive(s)) {
        // Only the first switch is remembered: from scale 2, following pictures to 5 and then 7
        // leaves chosenScale_ at 2.
        if (chosenScale_ < 0) chosenScale_ = before;
      } else {
        scaleNote_ = FullCatalogueText(MastBase);
        // Ties the note to this picture; otherwise the next call would clear it as belonging to
        // another.
        scaleNoteEntry_ = id;
      }
    }
  }
  // With no scale to offer, the panel shows just the note, or hides when there is none.
  if (!s.Known() || IsActive(MastBase, s)) {
    StatusPanel1->setText(scaleNote_);
    StatusPanel1->setVisible(!StatusPanel1->text().isEmpty());
    PictureScaleButton->hide();
    return;
  }
  const QString active = MastBase.Count > 0 ? MastBase.GetEntry(-1).NameText() : Texts::tr("нет");
  QString text = Texts::tr("Снимок: %1; активен: %2").arg(PictureScaleText(s), active);
  if (!scaleNote_.isEmpty()) text += QStringLiteral(". ") + scaleNote_;
  StatusPanel1->setText(text);
  StatusPanel1->show();
  PictureScaleButton->show();
}
