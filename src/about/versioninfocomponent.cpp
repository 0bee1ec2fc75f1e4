/*
 * Reads the version resource of a chosen file, or of the running program when no name is set, and
 * answers questions from it. SetFileName and SetEnabled drive ReadVersionInfoFromFile, which keeps
 * the block and takes the fixed words and translation pairs out of it. GetVersionInfoString looks
 * texts up in the block on demand, under the pair at FLanguageCharsetIndex. After a change,
 * DoChanged tells the attached objects by event and then emits OnChange; attaching and detaching
 * travel as events too.
 */
#include "about/versioninfocomponent.h"

#include "about/VersionResource.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(versioninfocomponent)
};

}  // namespace

namespace {

// The running program's file as the system knows it, for when there is no
// application object to ask.
QString ModuleFileName() {
#if defined(Q_OS_WIN)
  std::vector<wchar_t> buffer;
  for (DWORD size = 260;; size += 260) {
    buffer.resize(size);
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (n == 0) return {};
    // A cut path returns the full buffer size, so only a smaller count is a whole path; otherwise
    // the loop retries with 260 more.
    if (n < size) return QString::fromWCharArray(buffer.data(), int(n));
  }
#else
  QByteArray buffer;
  for (qsizetype size = 260;; size += 260) {
    buffer.resize(size);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), size_t(size));
    if (n < 0) return {};
    // readlink cuts long paths silently and adds no NUL, so a filled buffer may be incomplete and
    // n marks the end. A path of 300 bytes fills 260 first and fits in 520.
    if (n < size) return QFile::decodeName(buffer.left(n));
  }
#endif
}

// Windows language identifiers and the locales they stand for. A neutral
// identifier (sublanguage 0) is named after the entry of its primary
// language with the default sublanguage.
struct LanguageEntry {
  quint16 id;
  const char *locale;
};
// The low ten bits of an id are the primary language, the upper six the sublanguage: 0x0807 is
// language 0x07 with sublanguage 2.
constexpr LanguageEntry Languages[] = {
    {0x0401, "ar_SA"}, {0x0402, "bg_BG"}, {0x0403, "ca_ES"}, {0x0404, "zh_TW"}, {0x0405, "cs_CZ"},
    {0x0406, "da_DK"}, {0x0407, "de_DE"}, {0x0408, "el_GR"}, {0x0409, "en_US"}, {0x040A, "es_ES"},
    {0x040B, "fi_FI"}, {0x040C, "fr_FR"}, {0x040D, "he_IL"}, {0x040E, "hu_HU"}, {0x040F, "is_IS"},
    {0x0410, "it_IT"}, {0x0411, "ja_JP"}, {0x0412, "ko_KR"}, {0x0413, "nl_NL"}, {0x0414, "nb_NO"},
    {0x0415, "pl_PL"}, {0x0416, "pt_BR"}, {0x0418, "ro_RO"}, {0x0419, "ru_RU"}, {0x041A, "hr_HR"},
    {0x041B, "sk_SK"}, {0x041C, "sq_AL"}, {0x041D, "sv_SE"}, {0x041E, "th_TH"}, {0x041F, "tr_TR"},
    {0x0420, "ur_PK"}, {0x0421, "id_ID"}, {0x0422, "uk_UA"}, {0x0423, "be_BY"}, {0x0424, "sl_SI"},
    {0x0425, "et_EE"}, {0x0426, "lv_LV"}, {0x0427, "lt_LT"}, {0x0429, "fa_IR"}, {0x042A, "vi_VN"},
    {0x042B, "hy_AM"}, {0x042C, "az_AZ"}, {0x042D, "eu_ES"}, {0x042F, "mk_MK"}, {0x0436, "af_ZA"},
    {0x0437, "ka_GE"}, {0x0438, "fo_FO"}, {0x0439, "hi_IN"}, {0x043E, "ms_MY"}, {0x043F, "kk_KZ"},
    {0x0440, "ky_KG"}, {0x0441, "sw_KE"}, {0x0443, "uz_UZ"}, {0x0444, "tt_RU"}, {0x0445, "bn_IN"},
    {0x0449, "ta_IN"}, {0x044A, "te_IN"}, {0x0450, "mn_MN"}, {0x0456, "gl_ES"},
    {0x0804, "zh_CN"}, {0x0807, "de_CH"}, {0x0809, "en_GB"}, {0x080A, "es_MX"}, {0x080C, "fr_BE"},
    {0x0810, "it_CH"}, {0x0813, "nl_BE"}, {0x0814, "nn_NO"}, {0x0816, "pt_PT"}, {0x081D, "sv_FI"},
    {0x0C04, "zh_HK"}, {0x0C07, "de_AT"}, {0x0C09, "en_AU"}, {0x0C0C, "fr_CA"}, {0x1004, "zh_SG"},
    {0x1009, "en_CA"}, {0x100C, "fr_CH"}, {0x1409, "en_NZ"}, {0x1809, "en_IE"},
};

const char *LocaleOf(quint16 id) {
  for (const LanguageEntry &e : Languages)
    if (e.id == id) return e.locale;
  return nullptr;
}

}  // namespace

TVersionInfo::TVersionInfo(QObject *AOwner) : QObject(AOwner) {}

TVersionInfo::~TVersionInfo() = default;

// Drops what was derived from the block, not the block itself. The index of -1 makes
// GetVersionInfoString answer with an empty text.
void TVersionInfo::ClearVersionInfoData() {
  FTranslations.clear();
  FLanguageCharsetIndex = -1;
  FFixedFileInfo.fill(0);
}

void TVersionInfo::FreeVersionInfoMemory() { FVersionInfo.clear(); }

void TVersionInfo::ReadVersionInfoFromFile() {
  QString path = FFileName;
  // applicationFilePath needs an application object, hence the test for one before the system is
  // asked.
  if (path.isEmpty()) path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
  if (path.isEmpty()) path = ModuleFileName();

  // Reset before reading, so that a file without a version resource, or the exception below,
  // leaves no data of the previous file in force.
  FHasVersionInfo = false;
  ClearVersionInfoData();

  versionres::ReadResult r = versionres::ReadVersionBlockFromFile(path);
  switch (r.status) {
    case versionres::ReadStatus::NotExecutable:
    case versionres::ReadStatus::NoVersionResource:
      return;
    case versionres::ReadStatus::ReadError:
      throw EVersionInfoError(Texts::tr("Не удалось прочитать файл \"%1\": %2").arg(path, r.error));
    case versionres::ReadStatus::Found:
      break;
  }

  FreeVersionInfoMemory();
  FVersionInfo = r.block;
  // A root value shorter than FixedWords words is ignored and the words stay zero. Putting them
  // together byte by byte makes the result independent of host byte order and alignment: 22 00 00
  // 00 is 34.
  if (auto fixed = versionres::QueryValue(FVersionInfo, u"\\"); fixed && fixed->size() >= 4 * FixedWords) {
    for (int i = 0; i < FixedWords; ++i) {
      const auto *p = reinterpret_cast<const uchar *>(fixed->constData()) + 4 * i;
      FFixedFileInfo[size_t(i)] = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }
  }
  if (auto table = versionres::QueryValue(FVersionInfo, u"\\VarFileInfo\\Translation")) {
    const auto *p = reinterpret_cast<const uchar *>(table->constData());
    // Each entry is two little-endian 16-bit numbers, and an incomplete last one is skipped. The
    // bytes 19 04 E3 04 become 041904E3, padded to four digits each because the text serves as a
    // key in the block.
    for (qsizetype i = 0; i + 4 <= table->size(); i += 4) {
      const uint language = uint(p[i]) | uint(p[i + 1]) << 8;
      const uint codePage = uint(p[i + 2]) | uint(p[i + 3]) << 8;
      FTranslations.append(QString::asprintf("%.4X%.4X", language, codePage));
    }
  }
  // Without a table the entries stand under language 0, Unicode.
  if (FTranslations.isEmpty()) FTranslations.append(QStringLiteral("000004B0"));
  FLanguageCharsetIndex = 0;
  FHasVersionInfo = true;
}

// While disabled the name is only stored, and SetEnabled reads the file later. Setting the same
// name again reads the file anew.
void TVersionInfo::SetFileName(const QString &Value) {
  FFileName = Value.trimmed();
  if (FEnabled) ReadVersionInfoFromFile();
  DoChanged();
}

void TVersionInfo::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (FEnabled) {
    ReadVersionInfoFromFile();
  } else {
    FHasVersionInfo = false;
    ClearVersionInfoData();
    FreeVersionInfoMemory();
  }
  DoChanged();
}

void TVersionInfo::DoChanged() {
  // A copy: an object may detach while it is being told.
  const QList<QPointer<QObject>> attached = FAttached;
  for (const QPointer<QObject> &object : attached) {
    // The pointer turns null if a handler called earlier in this loop destroyed the object.
    if (!object) continue;
    TVersionInfoEvent changed(VersionInfoChangedEvent, this);
    QCoreApplication::sendEvent(object, &changed);
  }
  emit OnChange(this);
}

QString TVersionInfo::GetAboutBoxString() const {
  QString text = FileDescription();
  for (const QString &entry : {CompanyName(), LegalCopyright(), LegalTrademarks(), Comments()})
    if (!entry.isEmpty()) text += QLatin1Char('\n') + entry;
  return text;
}

QString TVersionInfo::GetVersionString() const {
  QString text = ProductName();
  const QString version = FileVersion();
  if (!version.isEmpty()) {
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += version;
  }
  return text;
}

// 0x0419 splits into language 0x19 and sublanguage 1 and gives "Russian (Russia)"; the neutral
// 0x0019 is looked up as 0x0419 and gives "Russian" alone. An id outside the table gives an empty
// text.
QString TVersionInfo::TranslateVersionLanguageName(quint16 LanguageId) {
  const quint16 primary = LanguageId & 0x3FF, sublanguage = LanguageId >> 10;
  if (sublanguage == 0) {
    const char *name = LocaleOf(quint16(0x0400 | primary));
    return name ? QLocale::languageToString(QLocale(QLatin1String(name)).language()) : QString();
  }
  const char *name = LocaleOf(LanguageId);
  if (!name) return {};
  const QLocale locale{QLatin1String(name)};
  return QStringLiteral("%1 (%2)").arg(QLocale::languageToString(locale.language()),
                                       QLocale::territoryToString(locale.territory()));
}

QDateTime TVersionInfo::FileDate() const {
  // A file time counts 100 ns steps from 1601-01-01; it is shown as it
  // stands, without moving it to the local time zone.
  const quint64 ticks = quint64(Fixed(FileDateMS)) << 32 | Fixed(FileDateLS);
  const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
  // 10000 steps make a millisecond. Two zero words, as vergen writes them, give 1601-01-01 00:00
  // rather than an invalid date.
  return epoch.addMSecs(qint64(ticks / 10000));
}

// sendEvent is synchronous, so event has updated FAttached when this returns.
void TVersionInfo::AttachObject(QObject *Object) {
  TVersionInfoEvent attach(VersionInfoAttachEvent, Object);
  QCoreApplication::sendEvent(this, &attach);
}

void TVersionInfo::DetachObject(QObject *Object) {
  TVersionInfoEvent detach(VersionInfoDetachEvent, Object);
  QCoreApplication::sendEvent(this, &detach);
}

bool TVersionInfo::event(QEvent *e) {
  if (e->type() == VersionInfoAttachEvent || e->type() == VersionInfoDetachEvent) {
    auto *message = dynamic_cast<TVersionInfoEvent *>(e);
    QObject *object = message ? message->Object() : nullptr;
    // Destroyed objects are pruned first. A detach carrying a null object then matches nothing,
    // and the contains test below keeps an object attached twice from being told twice.
    FAttached.removeIf([](const QPointer<QObject> &p) { return p.isNull(); });
    if (e->type() == VersionInfoDetachEvent)
      FAttached.removeIf([object](const QPointer<QObject> &p) { return p.data() == object; });
    else if (object && !FAttached.contains(object))
      FAttached.append(object);
    return true;
  }
  return QObject::event(e);
}

QString TVersionInfo::GetVersionInfoString(const QString &Name) const {
  if (!FEnabled || !FHasVersionInfo || FLanguageCharsetIndex < 0 || FLanguageCharsetIndex >= FTranslations.size())
    return {};
  // Asks for a path such as \StringFileInfo\041904E3\ProductName. The two-argument arg fills both
  // places in one pass, so a percent sign in Name is not taken for a place marker.
  return versionres::QueryString(FVersionInfo,
                                 QStringLiteral("\\StringFileInfo\\%1\\%2").arg(FTranslations[FLanguageCharsetIndex], Name));
}
