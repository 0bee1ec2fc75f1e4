// The catalogue in memory: its slots, editing, sorting and the texts of a
// scale.
#include "scales/Mastmetods.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/NumberText.h"
#include "base/UiLanguage.h"

namespace {

// Key of the sorts: the pixel's size in metres; pixel scales sort as the
// coarsest.
double PixelSizeKey(const ScaleEntry &e) {
  const double factor = MetresPerUnit(e.UnitCode);
  return double(e.UnitsPerPixel) * (factor == 0.0 ? 1e10 : factor);
}

}  // namespace

MastBase::MastBase() { Items.assign(Capacity, ScaleEntry()); }

void MastBase::ClearSlot(int i) {
  if (i < 0 || i >= int(Items.size())) return;
  ScaleEntry &e = Items[i];
  e.Name[0] = 0;  // the rest of the name's bytes stay as they were
  e.UnitsPerPixel = 1.0f;
  e.UnitCode = kPixelUnitCode;
  e.BarLength = 100.0f;
}

ScaleEntry MastBase::GetEntry(int i) const {
  if (i == -1) i = Current;
  if (i < 0 || i >= int(Items.size())) return ScaleEntry();
  return Items[i];
}

void MastBase::AddEntry(const ScaleEntry &e) {
  if (Count >= Capacity || Count >= int(Items.size())) return;
  Items[Count] = e;
  Current = Count;
  ++Count;
}

void MastBase::ReplaceEntry(const ScaleEntry &e, int i) {
  if (i == -1) i = Current;
  if (i < 0 || i >= Count) return;
  Items[i] = e;
  Current = quint16(i);
}

void MastBase::DeleteCurrent() {
  if (Count == 0) return;
  for (int k = Current + 1; k < Count; ++k) Items[k - 1] = Items[k];
  if (Current > 0) --Current;
  --Count;
  ClearSlot(Count);
}

void MastBase::SwapEntries(int i, int j) {
  if (i == -1) i = Current;
  if (j == -1) j = Current;
  if (i < 0 || j < 0 || i >= Count || j >= Count) return;
  std::swap(Items[i], Items[j]);
  Current = quint16(j);
}

// Orders the scales in use by their keys, keeping the order of equal keys
// (the order an exchange of neighbours gives, in n log n instead of n^2, so
// that a full file of 65 535 scales sorts at once). A key that is not a
// number, which only a damaged file can hold, goes after all numbers.
template <class Before>
void MastBase::StableSortByKey(Before before) {
  Current = 0;
  struct Keyed {
    double key;
    int index;
  };
  std::vector<Keyed> order(size_t(std::min<int>(Count, int(Items.size()))));
  for (size_t i = 0; i < order.size(); ++i) order[i] = {PixelSizeKey(Items[i]), int(i)};
  std::stable_sort(order.begin(), order.end(), [&](const Keyed &a, const Keyed &b) {
    if (std::isnan(a.key)) return false;
    if (std::isnan(b.key)) return true;
    return before(a.key, b.key);
  });
  std::vector<ScaleEntry> sorted;
  sorted.reserve(order.size());
  for (const Keyed &k : order) sorted.push_back(Items[size_t(k.index)]);
  std::copy(sorted.begin(), sorted.end(), Items.begin());
}

void MastBase::SortByPixelSizeAscending() {
  StableSortByKey([](double a, double b) { return a < b; });
}

void MastBase::SortByPixelSizeDescending() {
  StableSortByKey([](double a, double b) { return a > b; });
}

QStringList MastBase::NameList() const {
  QStringList names;
  for (int i = 0; i < Count; ++i) names << Items[i].NameText();
  return names;
}

QList<QPair<QString, QString>> MastBase::ScaleRows() const {
  QList<QPair<QString, QString>> rows;
  for (int i = 0; i < Count; ++i) rows.append({Items[i].NameText(), LabelText(i)});
  return rows;
}

int MastBase::ActiveSlot(int i) const {
  if (i == -1) i = Current;
  if (i < 0 || i >= Count || i >= int(Items.size())) i = 0;
  return i;
}

QString MastBase::LabelText(int i) const {
  if (i == -1) i = Current;
  if (i < 0 || i >= Count || i >= int(Items.size())) return QString();
  return QStringLiteral("1 : ") + FormatFixed(Items[i].UnitsPerPixel, 4) + QLatin1Char(' ') + base::ShownUnitName(UnitText(i));
}

QString MastBase::UnitText(int i) const { return UnitCodeName(GetEntry(ActiveSlot(i)).UnitCode); }

float MastBase::UnitsPerPixelOf(int i) const { return GetEntry(ActiveSlot(i)).UnitsPerPixel; }

double MastBase::MetresPerPixel(int i) const {
  const ScaleEntry e = GetEntry(ActiveSlot(i));
  const double factor = MetresPerUnit(e.UnitCode);
  return factor == 0.0 ? double(e.UnitsPerPixel) : double(e.UnitsPerPixel) * factor;
}
