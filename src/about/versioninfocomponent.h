#pragma once
// TVersionInfo: a non-visual component that reads the version resource of an
// executable file and offers its entries as properties. Display objects can
// attach to it; each change is sent to them, in the order they attached, and
// then raised as OnChange.

#include <QByteArray>
#include <QDateTime>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <stdexcept>

// The component's own messages. Attach and detach go to the component and
// carry the display object; the change notice goes to every attached object
// and carries the component.
inline constexpr QEvent::Type VersionInfoChangedEvent = QEvent::Type(0xF000);
inline constexpr QEvent::Type VersionInfoAttachEvent = QEvent::Type(0xF001);
inline constexpr QEvent::Type VersionInfoDetachEvent = QEvent::Type(0xF002);

class TVersionInfoEvent : public QEvent {
 public:
  TVersionInfoEvent(Type type, QObject *object) : QEvent(type), object_(object) {}
  QObject *Object() const { return object_; }

 private:
  QObject *object_;
};

// Raised when a file that has a version resource cannot be read.
class EVersionInfoError : public std::runtime_error {
 public:
  explicit EVersionInfoError(const QString &message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  QString Message() const { return message_; }

 private:
  QString message_;
};

class TVersionInfo : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(int LanguageCharsetIndex READ LanguageCharsetIndex WRITE SetLanguageCharsetIndex)
  Q_PROPERTY(bool HasVersionInfo READ HasVersionInfo)
  Q_PROPERTY(uint FileVersionMajor READ FileVersionMajor)
  Q_PROPERTY(uint FileVersionMinor READ FileVersionMinor)
  Q_PROPERTY(uint FileVersionRelease READ FileVersionRelease)
  Q_PROPERTY(uint FileVersionBuild READ FileVersionBuild)
  Q_PROPERTY(uint ProductVersionMajor READ ProductVersionMajor)
  Q_PROPERTY(uint ProductVersionMinor READ ProductVersionMinor)
  Q_PROPERTY(uint ProductVersionRelease READ ProductVersionRelease)
  Q_PROPERTY(uint ProductVersionBuild READ ProductVersionBuild)
  Q_PROPERTY(bool IsDebugBuild READ IsDebugBuild)
  Q_PROPERTY(bool IsPreRelease READ IsPreRelease)
  Q_PROPERTY(bool IsPatched READ IsPatched)
  Q_PROPERTY(bool IsPrivateBuild READ IsPrivateBuild)
  Q_PROPERTY(bool IsSpecialBuild READ IsSpecialBuild)
  Q_PROPERTY(bool IsDll READ IsDll)
  Q_PROPERTY(QDateTime FileDate READ FileDate)
  Q_PROPERTY(QString Comments READ Comments)
  Q_PROPERTY(QString CompanyName READ CompanyName)
  Q_PROPERTY(QString FileDescription READ FileDescription)
  Q_PROPERTY(QString FileVersion READ FileVersion)
  Q_PROPERTY(QString InternalName READ InternalName)
  Q_PROPERTY(QString LegalCopyright READ LegalCopyright)
  Q_PROPERTY(QString LegalTrademarks READ LegalTrademarks)
  Q_PROPERTY(QString OriginalFileName READ OriginalFileName)
  Q_PROPERTY(QString ProductName READ ProductName)
  Q_PROPERTY(QString ProductVersion READ ProductVersion)

 public:
  explicit TVersionInfo(QObject *AOwner = nullptr);
  ~TVersionInfo() override;

  virtual void ClearVersionInfoData();
  virtual void FreeVersionInfoMemory();
  // Throws EVersionInfoError when a file with a version resource cannot be read.
  virtual void ReadVersionInfoFromFile();
  virtual void SetFileName(const QString &Value);
  virtual void SetEnabled(bool Value);
  virtual void DoChanged();
  virtual QString GetAboutBoxString() const;
  virtual QString GetVersionString() const;

  // The name of a Windows language identifier (0x0419 gives "Russian
  // (Russia)"), or empty when it is not known.
  static QString TranslateVersionLanguageName(quint16 LanguageId);

  bool Enabled() const { return FEnabled; }
  QString FileName() const { return FFileName; }
  int LanguageCharsetIndex() const { return FLanguageCharsetIndex; }
  void SetLanguageCharsetIndex(int Value) { FLanguageCharsetIndex = Value; }
  bool HasVersionInfo() const { return FHasVersionInfo; }
  // Language and code page of each translation, as "%.4X%.4X" gives them.
  QStringList Translations() const { return FTranslations; }

  uint FileVersionMajor() const { return Fixed(FileVersionMS) >> 16; }
  uint FileVersionMinor() const { return Fixed(FileVersionMS) & 0xFFFF; }
  uint FileVersionRelease() const { return Fixed(FileVersionLS) >> 16; }
  uint FileVersionBuild() const { return Fixed(FileVersionLS) & 0xFFFF; }
  uint ProductVersionMajor() const { return Fixed(ProductVersionMS) >> 16; }
  uint ProductVersionMinor() const { return Fixed(ProductVersionMS) & 0xFFFF; }
  uint ProductVersionRelease() const { return Fixed(ProductVersionLS) >> 16; }
  uint ProductVersionBuild() const { return Fixed(ProductVersionLS) & 0xFFFF; }
  bool IsDebugBuild() const { return Fixed(FileFlags) & 0x01; }
  bool IsPreRelease() const { return Fixed(FileFlags) & 0x02; }
  bool IsPatched() const { return Fixed(FileFlags) & 0x04; }
  bool IsPrivateBuild() const { return Fixed(FileFlags) & 0x08; }
  bool IsSpecialBuild() const { return Fixed(FileFlags) & 0x20; }
  bool IsDll() const { return Fixed(FileType) & 0x02; }
  QDateTime FileDate() const;

  QString Comments() const { return GetVersionInfoString(QStringLiteral("Comments")); }
  QString CompanyName() const { return GetVersionInfoString(QStringLiteral("CompanyName")); }
  QString FileDescription() const { return GetVersionInfoString(QStringLiteral("FileDescription")); }
  QString FileVersion() const { return GetVersionInfoString(QStringLiteral("FileVersion")); }
  QString InternalName() const { return GetVersionInfoString(QStringLiteral("InternalName")); }
  QString LegalCopyright() const { return GetVersionInfoString(QStringLiteral("LegalCopyright")); }
  QString LegalTrademarks() const { return GetVersionInfoString(QStringLiteral("LegalTrademarks")); }
  QString OriginalFileName() const { return GetVersionInfoString(QStringLiteral("OriginalFileName")); }
  QString ProductName() const { return GetVersionInfoString(QStringLiteral("ProductName")); }
  QString ProductVersion() const { return GetVersionInfoString(QStringLiteral("ProductVersion")); }

  // Send the attach and detach messages to the component.
  void AttachObject(QObject *Object);
  void DetachObject(QObject *Object);

 signals:
  void OnChange(QObject *Sender);

 protected:
  bool event(QEvent *e) override;
  QString GetVersionInfoString(const QString &Name) const;

 private:
  // Words of the fixed part, in block order.
  enum FixedWord {
    Signature, StrucVersion, FileVersionMS, FileVersionLS, ProductVersionMS, ProductVersionLS,
    FileFlagsMask, FileFlags, FileOS, FileType, FileSubtype, FileDateMS, FileDateLS, FixedWords
  };
  quint32 Fixed(FixedWord w) const { return FFixedFileInfo[w]; }

  QString FFileName;
  bool FEnabled = false;
  bool FHasVersionInfo = false;
  QByteArray FVersionInfo;
  std::array<quint32, FixedWords> FFixedFileInfo{};
  QStringList FTranslations;
  int FLanguageCharsetIndex = -1;
  QList<QPointer<QObject>> FAttached;
};
