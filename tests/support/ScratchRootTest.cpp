// A test program leaves nothing in the temporary folder, however its case
// ends: passed, failed, crashed, terminated or left through exit().
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "support/TestSupport.h"

namespace {

QStringList Left(const QString &folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(ScratchRoot, NothingIsLeftHoweverTheCaseEnds) {
  const struct {
    const char *end;
    QProcess::ExitStatus status;
    int code;  // the exit code, or the signal
  } cases[] = {
      {"pass", QProcess::NormalExit, 0},   {"fail", QProcess::NormalExit, 1},
      {"abort", QProcess::CrashExit, SIGABRT}, {"segv", QProcess::CrashExit, SIGSEGV},
      {"term", QProcess::CrashExit, SIGTERM},  {"exit", QProcess::NormalExit, 3},
      {"forkcrash", QProcess::NormalExit, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.end);
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    env.insert(QStringLiteral("IMM_SCRATCH_END"), QString::fromLatin1(c.end));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(SCRATCH_CHILD), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    // The case ran and wrote its files in a folder of its program's own.
    EXPECT_TRUE(out.contains(QStringLiteral("MADE ") + tmp.path() + QStringLiteral("/scratch_child-")))
        << out.toStdString();
    EXPECT_EQ(child.exitStatus(), c.status);
    EXPECT_EQ(child.exitCode(), c.code) << out.toStdString();
    EXPECT_EQ(Left(tmp.path()), QStringList());
  }
}

}  // namespace
