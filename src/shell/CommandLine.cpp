/*
 * Turns the program's arguments into a CommandLine value and supplies the texts and checks that go
 * with it: help, version, and which files can be opened as pictures. Parsing opens no window and
 * ends no process; a bad option ends up in Error, while the files and flags are still filled in.
 * The terminal language is settled first, by a parse of its own, because the error texts of the
 * real parse depend on it.
 */
#include "shell/CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

#include "about/versioninfocomponent.h"

namespace {

QString Text(bool russian, const char *ru, const char *en) {
  return russian ? QString::fromUtf8(ru) : QString::fromUtf8(en);
}

}  // namespace

bool SystemSpeaksRussian() { return QLocale::system().language() == QLocale::Russian; }

bool TerminalSpeaksRussian(const QStringList &arguments) {
  // The system's language here affects just the Error text, which is dropped. A --lang code that
  // is not known leaves Language empty, so the system decides then too.
  const CommandLine parsed = ParseCommandLine(arguments, SystemSpeaksRussian());
  if (parsed.Language) return *parsed.Language == base::UiLanguage::Russian;
  return SystemSpeaksRussian();
}

CommandLine ParseCommandLine(const QStringList &arguments, bool russian) {
  CommandLine result;
  QCommandLineParser parser;
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
  const QCommandLineOption lang(QStringLiteral("lang"), QString(), QStringLiteral("en|ru"));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(lang);
  parser.addPositionalArgument(QStringLiteral("files"), QString());
  // An unknown option is told; the files are opened all the same.
  if (!parser.parse(arguments)) {
    // The list is empty when parsing failed for another reason, such as --lang without its value;
    // Qt's own message is used then.
    const QStringList unknown = parser.unknownOptionNames();
    result.Error = unknown.isEmpty() ? parser.errorText()
                                     : Text(russian, "Неизвестный параметр: ", "Unknown option: ") +
                                           unknown.join(QStringLiteral(", "));
  }
  result.Help = parser.isSet(help);
  result.Version = parser.isSet(version);
  if (parser.isSet(lang)) {
    result.Language = base::UiLanguageFromCode(parser.value(lang));
    // An unknown option found above keeps its message; the language is reported when nothing else
    // was.
    if (!result.Language && result.Error.isEmpty())
      result.Error = Text(russian, "Неизвестный язык: ", "Unknown language: ") + parser.value(lang) +
                     Text(russian, " (возможны en и ru)", " (en or ru)");
  }
  // Made absolute at once, so a later change of the current folder does not alter which files are
  // meant.
  for (const QString &f : parser.positionalArguments()) result.Files << QFileInfo(f).absoluteFilePath();
  return result;
}

QString CommandLineHelp(bool russian) {
  return Text(russian,
              "Использование: ImMensur [--lang en|ru] [файлы...]\n"
              "Vizorta Mensur: съемка изображений и измерения на них.\n"
              "\n"
              "Аргументы:\n"
              "  файлы          изображения (JPEG, PNG, BMP, TIFF), которые открыть\n"
              "\n"
              "Параметры:\n"
              "  -h, --help     показать эту справку\n"
              "  -v, --version  показать версию программы\n"
              "  --lang en|ru   язык окон: английский или русский (без него -\n"
              "                 выбранный в окне «О программе», иначе русский)\n",
              "Usage: ImMensur [--lang en|ru] [files...]\n"
              "Vizorta Mensur: takes pictures and measures on them.\n"
              "\n"
              "Arguments:\n"
              "  files          pictures (JPEG, PNG, BMP, TIFF) to open\n"
              "\n"
              "Options:\n"
              "  -h, --help     show this help\n"
              "  -v, --version  show the program's version\n"
              "  --lang en|ru   the windows' language: English or Russian (without\n"
              "                 it, the one chosen in the about box, else Russian)\n");
}

QString CommandLineVersion(const QString &executable) {
  TVersionInfo info;
  try {
    info.SetEnabled(true);
    info.SetFileName(executable);
  } catch (const EVersionInfoError &e) {
    // The failure's text takes the place of the version, so the caller has a line to print either
    // way.
    return e.Message();
  }
  return info.GetVersionString();
}

// Good files are appended to `readable`, which must not be null and is not emptied first.
QStringList UnreadableFiles(const QStringList &files, QStringList *readable) {
  QStringList bad;
  for (const QString &f : files) {
    const QFileInfo info(f);
    // The content decides, as when the picture is read: a text file named
    // .jpg is no picture, and a photograph without an extension is one.
    if (info.isFile() && info.isReadable() && QImageReader(f).canRead()) readable->append(f);
    else bad << f;
  }
  return bad;
}

bool IsImageFileName(const QString &path) {
  static const QStringList kSuffixes{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff")};
  // Judges the name alone, without touching the disk: "a.b.JPG" has the suffix "JPG", lowered to
  // "jpg", and passes.
  return kSuffixes.contains(QFileInfo(path).suffix().toLower());
}
