// A test program of one case that writes scratch files the ways the test
// programs do and then ends as IMM_SCRATCH_END tells: pass, fail, abort,
// segv, term, exit, or forkcrash (a forked child of it crashes, the program
// checks that its folder is still there and passes). Run by ScratchRootTest.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestSupport.h"

namespace {

void Touch(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write("scratch");
}

TEST(ScratchChild, EndsAsTold) {
  const QByteArray end = qgetenv("IMM_SCRATCH_END");
  QTemporaryDir own;  // as a fixture keeps one
  ASSERT_TRUE(own.isValid());
  Touch(own.filePath(QStringLiteral("own.txt")));
  const QString home = immtest::freshProgramFolder();
  QDir().mkpath(home + QStringLiteral("/Image"));
  Touch(home + QStringLiteral("/Image/picture.bmp"));
  Touch(QDir::tempPath() + QStringLiteral("/loose.txt"));
  std::printf("MADE %s\n", QFile::encodeName(QDir::tempPath()).constData());
  std::fflush(stdout);

  if (end == "fail") ADD_FAILURE() << "told to fail";
  if (end == "abort") std::abort();
  if (end == "segv") std::raise(SIGSEGV);
  if (end == "term") std::raise(SIGTERM);
  if (end == "exit") std::exit(3);
  if (end == "forkcrash") {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::raise(SIGSEGV);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    EXPECT_TRUE(QFileInfo::exists(QDir::tempPath() + QStringLiteral("/loose.txt")));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/Image/picture.bmp")));
  }
}

}  // namespace
