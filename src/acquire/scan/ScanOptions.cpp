/*
 * Turns the raw descriptors and value words of an opened SANE device into checked ScanOption
 * records, and carries values back in the form the backend expects. Reload asks the device for
 * each descriptor and Describe copies it into a record; Value, SetValue, SetAuto and Press then
 * address the device by the index kept in that record. The setters share Control, whose flags tell
 * the caller when the options must be reloaded. A reload empties the list, so a pointer obtained
 * from Find must not be used after it.
 */
#include "acquire/scan/ScanOptions.h"

#include <QCoreApplication>

#include <clocale>
#include <cmath>
#include <cstring>
#include <libintl.h>
#include <locale.h>
#include <vector>

#include "acquire/scan/ScanDevice.h"
#include "base/UiLanguage.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(ScanOptions)
};

}  // namespace

QString TranslateSane(const char *text) {
  // An empty text must not reach gettext, which answers an empty msgid with the header of the
  // catalogue.
  if (!text || !*text) return {};
  // SANE's own texts are English.
  if (base::CurrentUiLanguage() == base::UiLanguage::English) return QString::fromUtf8(text);
  // The catalogue is asked under a Russian locale of this thread only, so the
  // program's own locale stays as it is.
  static const locale_t russian = [] {
    // The result is read with fromUtf8, so the catalogue has to answer in UTF-8 whatever codeset
    // the locale names. The static initialiser runs once, and the locale is kept for the life of
    // the program.
    bind_textdomain_codeset("sane-backends", "UTF-8");
    locale_t l = newlocale(LC_MESSAGES_MASK, "ru_RU.UTF-8", locale_t(nullptr));
    return l;
  }();
  // Without the Russian locale on the system the lookup runs under the current one; dgettext
  // returns the text itself when it finds no translation.
  if (!russian) return QString::fromUtf8(dgettext("sane-backends", text));
  const locale_t old = uselocale(russian);
  const char *t = dgettext("sane-backends", text);
  uselocale(old);
  return QString::fromUtf8(t);
}

// Rounds to the nearest fixed-point word and saturates instead of overflowing: 1.5 becomes 98304
// (1.5 * 65536), while 40000 would need 2621440000 and gives INT32_MAX.
SANE_Word ToSaneFixed(double v) {
  const double w = std::round(v * (1 << SANE_FIXED_SCALE_SHIFT));
  if (!(w > -2147483648.0)) return INT32_MIN;  // also NaN
  if (w > 2147483647.0) return INT32_MAX;
  return SANE_Word(w);
}

QString ScanOption::UnitText() const {
  switch (unit) {
  case SANE_UNIT_PIXEL: return Texts::tr("пикс.");
  case SANE_UNIT_BIT: return Texts::tr("бит");
  case SANE_UNIT_MM: return Texts::tr("мм");
  case SANE_UNIT_DPI: return QStringLiteral("dpi");
  case SANE_UNIT_PERCENT: return QStringLiteral("%");
  case SANE_UNIT_MICROSECOND: return Texts::tr("мкс");
  default: return {};
  }
}

namespace {

// A backend may put any number into a field of enum type; it is read as the
// number it is, never as a value of the enum it may not be.
template <class E>
int Raw(const E &field) {
  static_assert(sizeof(E) == sizeof(int));
  int v;
  std::memcpy(&v, &field, sizeof v);
  return v;
}

// Copies one descriptor into a record that keeps no pointers into the backend's memory. The checks
// run in order: type and size first, since they fix kind and count, then the constraint, which is
// read only where it suits that kind. A constraint that doesn't suit is ignored and the option
// stays unconstrained.
ScanOption Describe(int index, const SANE_Option_Descriptor &d) {
  ScanOption o;
  o.index = index;
  o.name = d.name ? QByteArray(d.name) : QByteArray();
  o.title = d.title && *d.title ? TranslateSane(d.title)
            : !o.name.isEmpty() ? QString::fromUtf8(o.name)
                                : Texts::tr("Параметр %1").arg(index);
  o.description = TranslateSane(d.desc);
  const int unit = Raw(d.unit), type = Raw(d.type), constraint = Raw(d.constraint_type);
  o.unit = unit >= SANE_UNIT_NONE && unit <= SANE_UNIT_MICROSECOND ? SANE_Unit(unit) : SANE_UNIT_NONE;
  o.cap = d.cap;
  o.size = d.size;
  // Returns the record with index, title and description already filled in, so a rejected option
  // can still be listed with its reason.
  auto unusable = [&](const QString &why) {
    o.kind = ScanOption::Unusable;
    o.problem = why;
    return o;
  };
  switch (type) {
  case SANE_TYPE_GROUP: o.kind = ScanOption::Group; return o;
  case SANE_TYPE_BUTTON: o.kind = ScanOption::Button; return o;
  case SANE_TYPE_BOOL:
    if (d.size != int(sizeof(SANE_Word))) return unusable(Texts::tr("размер значения %1 байт").arg(d.size));
    o.kind = ScanOption::Bool;
    o.count = 1;
    return o;
  case SANE_TYPE_INT:
  case SANE_TYPE_FIXED:
    // The value must be a whole number of words, at most 1 MiB in all; a size of 12 bytes gives an
    // array of 3 elements.
    if (d.size < int(sizeof(SANE_Word)) || d.size % int(sizeof(SANE_Word)) != 0 || d.size > (1 << 20))
      return unusable(Texts::tr("размер значения %1 байт").arg(d.size));
    o.kind = type == SANE_TYPE_INT ? ScanOption::Int : ScanOption::Fixed;
    o.count = d.size / int(sizeof(SANE_Word));
    break;
  case SANE_TYPE_STRING:
    if (d.size < 1 || d.size > ScanOptionModel::MaxStringSize)
      return unusable(Texts::tr("строка длиной %1 байт").arg(d.size));
    o.kind = ScanOption::String;
    break;
  default: return unusable(Texts::tr("неизвестный тип %1").arg(type));
  }

  const bool fixed = o.kind == ScanOption::Fixed;
  auto number = [fixed](SANE_Word w) { return fixed ? FromSaneFixed(w) : double(w); };
  if (constraint == SANE_CONSTRAINT_RANGE && o.kind != ScanOption::String && d.constraint.range) {
    const SANE_Range &r = *d.constraint.range;
    if (r.min <= r.max) {  // a range the wrong way round constrains nothing we could show
      o.constraint = ScanOption::Range;
      o.min = number(r.min);
      o.max = number(r.max);
      // A quantum of 0 means no step was given: a fixed value may then be anything in the range,
      // while an integer still moves by 1.
      o.step = r.quant > 0 ? number(r.quant) : (fixed ? 0.0 : 1.0);
    }
  } else if (constraint == SANE_CONSTRAINT_WORD_LIST && o.kind != ScanOption::String &&
             d.constraint.word_list) {
    // Word 0 of the list is its length and the values follow: {3, 75, 150, 300} yields 75, 150 and
    // 300. An empty list leaves the constraint at None.
    const int n = qMin<int>(d.constraint.word_list[0], ScanOptionModel::MaxOptions);
    for (int i = 1; i <= n; ++i) o.words.append(number(d.constraint.word_list[i]));
    if (!o.words.isEmpty()) o.constraint = ScanOption::WordList;
  } else if (constraint == SANE_CONSTRAINT_STRING_LIST && o.kind == ScanOption::String &&
             d.constraint.string_list) {
    // The list ends with a null pointer. Both lists grow together, so an index into stringTitles
    // also finds the untranslated value that has to be sent to the backend.
    for (int i = 0; i < ScanOptionModel::MaxOptions && d.constraint.string_list[i]; ++i) {
      o.strings.append(QString::fromUtf8(d.constraint.string_list[i]));
      o.stringTitles.append(TranslateSane(d.constraint.string_list[i]));
    }
    if (!o.strings.isEmpty()) o.constraint = ScanOption::StringList;
  }
  return o;
}

// A value buffer of whole words, with room for a terminating zero.
std::vector<SANE_Word> Buffer(int size) { return std::vector<SANE_Word>(size_t(size) / sizeof(SANE_Word) + 2, 0); }

}  // namespace

void ScanOptionModel::Reload() {
  options_.clear();
  // Option 0 holds the number of options.
  int count = 0;
  const SANE_Option_Descriptor *d0 = device_.Descriptor(0);
  SANE_Int n = 0;
  // The count includes option 0 itself, so an answer of 10 means the indices 1 to 9. If this read
  // fails, the list stays empty.
  if (d0 && Raw(d0->type) == SANE_TYPE_INT && d0->size == int(sizeof(SANE_Int)) &&
      device_.Control(0, SANE_ACTION_GET_VALUE, &n, nullptr) == SANE_STATUS_GOOD && n > 0)
    count = qMin<int>(n, MaxOptions);
  for (int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor *d = device_.Descriptor(i);
    // A skipped descriptor makes the position in options_ differ from the SANE index, which is why
    // each record carries its own.
    if (!d) continue;
    options_.append(Describe(i, *d));
  }
}

const ScanOption *ScanOptionModel::Find(const char *name) const {
  for (const ScanOption &o : options_)
    if (o.name == name) return &o;
  return nullptr;
}

int ScanOptionModel::Control(const ScanOption &o, SANE_Action action, void *value, QString *error) {
  SANE_Int info = 0;
  const SANE_Status st = device_.Control(o.index, action, value, &info);
  if (st != SANE_STATUS_GOOD) {
    if (error)
      *error = Texts::tr("Сканер не принял значение параметра «%1» (код %2).").arg(o.title).arg(int(st));
    return -1;
  }
  // The three flags are positive bits, so a successful answer is never negative and can't be
  // mistaken for -1.
  return info & (SANE_INFO_INEXACT | SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS);
}

std::optional<QVariant> ScanOptionModel::Value(const ScanOption &o) const {
  if (!o.Active() || !o.Detectable()) return std::nullopt;
  if (o.kind != ScanOption::Bool && o.kind != ScanOption::Int && o.kind != ScanOption::Fixed &&
      o.kind != ScanOption::String)
    return std::nullopt;
  std::vector<SANE_Word> buf = Buffer(o.size);
  if (device_.Control(o.index, SANE_ACTION_GET_VALUE, buf.data(), nullptr) != SANE_STATUS_GOOD)
    return std::nullopt;
  switch (o.kind) {
  case ScanOption::Bool: return QVariant(buf[0] != SANE_FALSE);
  case ScanOption::String: {
    const char *s = reinterpret_cast<const char *>(buf.data());
    // The length is bounded by the option's size, so a string the backend left without a
    // terminator is still read only within its value.
    return QVariant(QString::fromUtf8(s, qsizetype(strnlen(s, size_t(o.size)))));
  }
  default: break;
  }
  const bool fixed = o.kind == ScanOption::Fixed;
  if (o.count == 1) return fixed ? QVariant(FromSaneFixed(buf[0])) : QVariant(int(buf[0]));
  QVariantList list;
  list.reserve(o.count);
  for (int i = 0; i < o.count; ++i) list.append(fixed ? FromSaneFixed(buf[size_t(i)]) : double(buf[size_t(i)]));
  return QVariant(list);
}

int ScanOptionModel::SetValue(const ScanOption &o, const QVariant &value, QString *error) {
  const bool hasValue = o.kind == ScanOption::Bool || o.kind == ScanOption::Int || o.kind == ScanOption::Fixed ||
                        o.kind == ScanOption::String;
  // No buffer is made for the other kinds: an Unusable option may hold a size that Describe
  // rejected.
  std::vector<SANE_Word> buf = hasValue ? Buffer(o.size) : std::vector<SANE_Word>();
  switch (o.kind) {
  case ScanOption::Bool: buf[0] = value.toBool() ? SANE_TRUE : SANE_FALSE; break;
  case ScanOption::Int:
  case ScanOption::Fixed: {
    // A single value is treated as a list of one, so scalars and arrays share the loop below.
    QVariantList list = value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    if (o.IsArray() && list.size() == 1) {
      // Every element of an array set to the one value.
      while (list.size() < o.count) list.append(list.first());
    }
    for (int i = 0; i < o.count && i < list.size(); ++i) {
      const double v = list[i].toDouble();
      buf[size_t(i)] = o.kind == ScanOption::Fixed ? ToSaneFixed(v)
                                                   : SANE_Word(qBound(-2147483648.0, std::round(v), 2147483647.0));
    }
    break;
  }
  case ScanOption::String: {
    // Cut to fit with its terminator, never inside a character.
    QString text = value.toString();
    QByteArray s = text.toUtf8();
    // Each pass drops one UTF-16 unit and encodes again. With a size of 4, three Cyrillic letters
    // (6 bytes) shrink to one (2 bytes), because two would leave no room for the terminator. The
    // zeroed buffer supplies that terminator.
    while (s.size() > o.size - 1) {
      text.chop(1);
      s = text.toUtf8();
    }
    std::memcpy(buf.data(), s.constData(), size_t(s.size()));
    break;
  }
  default:
    if (error) *error = Texts::tr("Параметр «%1» нельзя изменить.").arg(o.title);
    return -1;
  }
  // The backend may adjust the value and report SANE_INFO_INEXACT; the buffer is dropped here, so
  // the value really set has to be read again with Value.
  return Control(o, SANE_ACTION_SET_VALUE, buf.data(), error);
}

int ScanOptionModel::SetAuto(const ScanOption &o, QString *error) {
  return Control(o, SANE_ACTION_SET_AUTO, nullptr, error);
}

// A button carries no value, so the set action goes out with a null pointer; SetValue refuses this
// kind.
int ScanOptionModel::Press(const ScanOption &o, QString *error) {
  return Control(o, SANE_ACTION_SET_VALUE, nullptr, error);
}
