#pragma once
// One folder for everything a test program writes as scratch. TMPDIR points
// into it from the start, so every QTemporaryDir, every user of
// QDir::tempPath() and every child process nests there, and whatever is
// written late (Qt's file dialog keeps its settings until the program ends)
// goes with it. It is removed when the program ends, also on a fatal signal
// or a termination request (SIGSEGV, SIGABRT, SIGTERM, ...); only SIGKILL
// leaves it, under the program's name.

#include <QByteArray>
#include <QString>

namespace immtest {

class ScratchRoot {
public:
  // Makes "<program>-XXXXXX" in the temporary folder in force, open to all
  // as that folder is (mode 1777), and points TMPDIR into it.
  explicit ScratchRoot(const QString &program);
  ~ScratchRoot();
  ScratchRoot(const ScratchRoot &) = delete;
  ScratchRoot &operator=(const ScratchRoot &) = delete;

  bool isValid() const { return !path_.isEmpty(); }
  QString path() const { return QString::fromLocal8Bit(path_); }

private:
  QByteArray path_;
  QByteArray oldTmpdir_;
  bool hadTmpdir_ = false;
};

}  // namespace immtest
