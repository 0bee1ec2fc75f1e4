// Writes a starting corpus for the reader's fuzz target: the test fixtures
// (PE32, PE32+, ELF32, ELF64) and the program's own block.
//   about_fuzz_seeds <folder>
#include "VersionFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

// Returns 2 for a wrong call, 1 when a seed cannot be written in full and 0 when all five files
// are there.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: about_fuzz_seeds <folder>\n");
    return 2;
  }
  QDir dir(QString::fromLocal8Bit(argv[1]));
  // Creates the folder itself together with missing parents; one that already exists is fine.
  dir.mkpath(".");
  QFile own(QStringLiteral(IMM_VERSION_BIN));
  own.open(QIODevice::ReadOnly);
  const QByteArray programBlock = own.readAll();
  // A small block with two languages, so that the corpus also holds a translation table with more
  // than one entry and an empty string value.
  fixture::Block two;
  two.translations = QList<QPair<quint16, quint16>>{{0x0409, 0x04B0}, {0x0419, 0x04E3}};
  two.tables = {{"040904B0", {{"ProductName", "A"}}}, {"041904E3", {{"ProductName", "Б"}, {"Comments", ""}}}};
  const QByteArray small = fixture::BuildVersionBlock(two);
  const struct {
    const char *name;
    QByteArray bytes;
  } seeds[] = {
      {"block.bin", programBlock},
      {"pe32.dll", fixture::BuildPe(small, false)},
      {"pe64.dll", fixture::BuildPe(programBlock, true)},
      {"elf32", fixture::BuildElf(small, false)},
      {"elf64", fixture::BuildElf(programBlock, true)},
  };
  for (const auto &s : seeds) {
    QFile f(dir.filePath(QString::fromLatin1(s.name)));
    // A short write counts as a failure as well, so a full disk does not leave a cut seed
    // unnoticed.
    if (!f.open(QIODevice::WriteOnly) || f.write(s.bytes) != s.bytes.size()) return 1;
  }
  return 0;
}
