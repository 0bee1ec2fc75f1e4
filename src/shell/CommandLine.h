#pragma once
// The program's command line: ImMensur [--lang en|ru] [files...], --help,
// --version. No window here: --help and --version answer on the terminal
// without a display.

#include <QString>
#include <QStringList>
#include <optional>

#include "base/UiLanguage.h"

struct CommandLine {
  bool Help = false;
  bool Version = false;
  QStringList Files;  // absolute paths, in the order given
  // --lang: the interface's language for this run, over the kept choice.
  std::optional<base::UiLanguage> Language;
  QString Error;      // an unknown option, in the language of the help (the
                      // files are still given)
};

// `arguments` as the program gets them (the program's own name first);
// relative names are taken from the current folder.
CommandLine ParseCommandLine(const QStringList &arguments, bool russian);

// True when the user's system speaks Russian; else the terminal texts are
// English.
bool SystemSpeaksRussian();
// The language of the terminal texts: the one --lang names in `arguments`,
// else the system's.
bool TerminalSpeaksRussian(const QStringList &arguments);

QString CommandLineHelp(bool russian);
// "Vizorta Mensur 1.0.0.34": the version resource of `executable`.
QString CommandLineVersion(const QString &executable);

// The files that cannot be opened as pictures (missing, a folder, no read
// permission, a content no picture reader knows); the others go to
// `readable`, in order.
QStringList UnreadableFiles(const QStringList &files, QStringList *readable);

// Whether the name has the extension of a picture the program reads.
bool IsImageFileName(const QString &path);
