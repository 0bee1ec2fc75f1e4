// libFuzzer target for the reader of version resources: the input is read
// as an executable file, and the block found in it (and the input itself)
// is queried as the component queries it.
#include "about/VersionResource.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Query(const QByteArray &block) {
  // A copy of exactly the block's size, so that reading past it is caught.
  std::vector<char> exact(block.begin(), block.end());
  const QByteArray b = QByteArray::fromRawData(exact.data(), qsizetype(exact.size()));
  (void)versionres::QueryValue(b, u"\\");
  QStringList tables = {QStringLiteral("000004B0")};
  if (auto t = versionres::QueryValue(b, u"\\VarFileInfo\\Translation")) {
    for (qsizetype i = 0; i + 4 <= t->size() && tables.size() < 8; i += 4) {
      const auto *p = reinterpret_cast<const uchar *>(t->constData()) + i;
      tables << QString::asprintf("%.4X%.4X", uint(p[0] | p[1] << 8), uint(p[2] | p[3] << 8));
    }
  }
  static const char *const names[] = {"Comments", "CompanyName", "FileDescription", "FileVersion",
                                      "InternalName", "LegalCopyright", "LegalTrademarks",
                                      "OriginalFileName", "ProductName", "ProductVersion"};
  for (const QString &t : tables)
    for (const char *n : names)
      (void)versionres::QueryString(b, QStringLiteral("\\StringFileInfo\\%1\\%2").arg(t, QLatin1String(n)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  const versionres::ReadResult r = versionres::ReadVersionBlock(buffer);
  if (r.status == versionres::ReadStatus::Found) Query(r.block);
  Query(bytes);
  return 0;
}
