#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/ProgramFolder.h"
#include "support/TestSupport.h"

namespace {

// Where the program keeps its files, for each way it can be set up: a
// chosen folder, a portable copy in a writable folder, an installed copy.
class ProgramFolder : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString home, portable, installed, data;
  QString appName = QCoreApplication::applicationName();

  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    const QString r = QDir(root.path()).absolutePath();
    home = r + QStringLiteral("/home");
    portable = r + QStringLiteral("/portable");
    installed = r + QStringLiteral("/installed");
    data = r + QStringLiteral("/data");
    for (const QString &d : {home, portable, installed}) ASSERT_TRUE(QDir().mkpath(d));
    // An installed program's folder: readable, not writable.
    ASSERT_TRUE(QFile::setPermissions(installed, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                     QFileDevice::ReadOther | QFileDevice::ExeOther));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QCoreApplication::setApplicationName(QStringLiteral("ImMensur"));  // as the program entry names it
  }
  void TearDown() override {
    QCoreApplication::setApplicationName(appName);
    QFile::setPermissions(installed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
};

TEST_F(ProgramFolder, ChosenFolderFirstThenAWritableExecutableFolder) {
  // IMMENSUR_HOME, folder of the executable -> program folder
  const struct { QString home, exe, expected; } cases[] = {
      {home, portable, home + '/'},
      {home + '/', installed, home + '/'},  // the chosen folder wins over any other
      {QString(), portable, portable + '/'},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.home.toStdString() + " | " + c.exe.toStdString());
    EXPECT_EQ(ResolveProgramFolder(c.home, c.exe), c.expected);
  }
  EXPECT_FALSE(QFileInfo::exists(data));  // no per-user folder was made on the way
}

TEST_F(ProgramFolder, InstalledCopyUsesThePerUserFolder) {
  EXPECT_FALSE(QFileInfo::exists(data));
  QString got;
  if (geteuid() != 0) {
    got = ResolveProgramFolder(QString(), installed);
  } else {
    // Root writes anywhere: the program runs as an ordinary user (nobody) in a
    // child process, which may go through the folders and create the data
    // folder.
    ASSERT_EQ(chmod(QFile::encodeName(root.path()).constData(), 0777), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(out[0]);
      if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
        _exit(2);
      const QByteArray r = ResolveProgramFolder(QString(), installed).toUtf8();
      _exit(write(out[1], r.constData(), size_t(r.size())) == r.size() ? 0 : 3);
    }
    close(out[1]);
    QByteArray r;
    char buf[512];
    pollfd p{out[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
      const ssize_t k = read(out[0], buf, sizeof buf);
      if (k <= 0) break;
      r.append(buf, int(k));
    }
    close(out[0]);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    got = QString::fromUtf8(r);
  }
  EXPECT_EQ(got, data + QStringLiteral("/ImMensur/"));
  EXPECT_TRUE(QFileInfo(data + QStringLiteral("/ImMensur")).isDir());
}

TEST_F(ProgramFolder, AnInstalledCopyUsesThePerUserFolderEvenWhereItMayWrite) {
  // As the install rules lay it out: <prefix>/bin and the mark in
  // <prefix>/share/ImMensur; here the prefix is writable (root, or a prefix
  // in the user's home).
  const QString prefix = QDir(root.path()).absolutePath() + QStringLiteral("/prefix");
  ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
  EXPECT_FALSE(IsInstalledCopy(prefix + QStringLiteral("/bin")));
  EXPECT_EQ(ResolveProgramFolder(QString(), prefix + QStringLiteral("/bin")), prefix + QStringLiteral("/bin/"));
  ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/share/ImMensur")));
  QFile mark(prefix + QStringLiteral("/share/ImMensur/installed"));
  ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
  mark.close();
  EXPECT_TRUE(IsInstalledCopy(prefix + QStringLiteral("/bin")));
  EXPECT_EQ(ResolveProgramFolder(QString(), prefix + QStringLiteral("/bin")), data + QStringLiteral("/ImMensur/"));
  // A chosen folder still wins.
  EXPECT_EQ(ResolveProgramFolder(home, prefix + QStringLiteral("/bin")), home + '/');
}

}  // namespace
