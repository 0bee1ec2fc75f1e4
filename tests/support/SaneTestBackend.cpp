/*
 * Keeps SANE's configuration for a test program in one temporary folder and turns scanimage output
 * into pictures. The functions that start a program or write a configuration file go through
 * ConfigDir() first, so the folder and the environment exist before a child process inherits them.
 * The writers replace whole files, so the latest call decides which backends are named.
 */
#include "support/SaneTestBackend.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace sanetest {

QString ConfigDir() {
  static QTemporaryDir dir;
  // Runs once, on the first call. The environment is set only after dll.conf is written; a failure
  // is remembered, and later calls return an empty string too.
  static const bool made = [] {
    QFile dll(dir.filePath(QStringLiteral("dll.conf")));
    if (!dll.open(QIODevice::WriteOnly) || dll.write("test\n") != 5) return false;
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(dir.path()));
    if (qEnvironmentVariableIsEmpty("IMMENSUR_SCAN_HELPER")) qputenv("IMMENSUR_SCAN_HELPER", IMM_SCAN_HELPER_PATH);
    return true;
  }();
  return made ? dir.path() : QString();
}

QString HelperProgram() { return QStringLiteral(IMM_SCAN_HELPER_PATH); }

std::unique_ptr<ScanHelper> StartHelper(QString *why) {
  // Called for the environment it sets, which must be there before the helper starts.
  ConfigDir();
  ScanHelper::StartResult result;
  return ScanHelper::Start(ScanHelper::Program(), QStringLiteral("libsane.so.1"), &result, why);
}

static void WriteDll(const QByteArray &text) {
  QFile dll(ConfigDir() + QStringLiteral("/dll.conf"));
  if (dll.open(QIODevice::WriteOnly | QIODevice::Truncate)) dll.write(text);
}

void NoBackends() { WriteDll("# none\n"); }

void OnlyBackend(const QByteArray &name) { WriteDll(name + '\n'); }

void WriteTestConf(const QStringList &extra) {
  // Names the test backend again, as NoBackends() or OnlyBackend() may have replaced it.
  WriteDll("test\n");
  QFile f(ConfigDir() + QStringLiteral("/test.conf"));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  QTextStream out(&f);
  out << "number_of_devices 2\nresolution 50\ntest-picture \"Color pattern\"\nbr_x 20.0\nbr_y 20.0\n";
  for (const QString &l : extra) out << l << '\n';
}

QImage DecodePnm(const QByteArray &data) {
  // Header: magic, width, height, maxval (not for P4), one whitespace.
  qsizetype pos = 0;
  // Skips whitespace and # comments, then takes the run up to the next whitespace. At the end of
  // the data it returns an empty token, which toInt() makes 0, so a header cut short is refused
  // below.
  auto token = [&]() -> QByteArray {
    while (pos < data.size()) {
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (isspace(uchar(data[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    const qsizetype start = pos;
    while (pos < data.size() && !isspace(uchar(data[pos]))) ++pos;
    return data.mid(start, pos - start);
  };
  const QByteArray magic = token();
  const int w = token().toInt(), h = token().toInt();
  const int maxval = magic == "P4" ? 1 : token().toInt();
  // Steps over exactly one byte: skipping more whitespace could eat pixel bytes that have the same
  // values.
  ++pos;
  if (w <= 0 || h <= 0 || maxval <= 0) return {};
  QImage img(w, h, QImage::Format_RGB888);
  const uchar *p = reinterpret_cast<const uchar *>(data.constData()) + pos;
  const qsizetype left = data.size() - pos;
  const int bytesPerSample = maxval > 255 ? 2 : 1;
  if (magic == "P4") {
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes. Pixel 9 is then in byte 1,
    // shifted down by 6.
    const int bpl = (w + 7) / 8;
    if (left < qsizetype(bpl) * h) return {};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool set = (p[y * bpl + x / 8] >> (7 - x % 8)) & 1;  // PBM: 1 is black
        const uchar v = set ? 0 : 255;
        uchar *d = img.scanLine(y) + 3 * x;
        d[0] = d[1] = d[2] = v;
      }
    return img;
  }
  // Any other magic gives 0 channels and a null picture.
  const int channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
  if (!channels || left < qsizetype(w) * h * channels * bytesPerSample) return {};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        // Grey has one sample per pixel, used for all three channels. With w = 10, pixel x = 3, y
        // = 2 is sample 23 in P5; in P6 its green is sample 70, at byte 140 when samples take two
        // bytes.
        const qsizetype i = (qsizetype(y) * w + x) * channels + (channels == 3 ? c : 0);
        // PNM stores 16-bit samples most significant byte first.
        img.scanLine(y)[3 * x + c] = p[i * bytesPerSample];
      }
  return img;
}

QImage ScanimagePicture(const QStringList &args, QString *error) {
  ConfigDir();
  QProcess p;
  p.start(QStringLiteral("scanimage"), QStringList{QStringLiteral("-d"), QStringLiteral("test:0"),
                                                   QStringLiteral("--format=pnm")} + args);
  // A time-out, a crash and a non-zero exit code all count as failure; the error text joins what
  // scanimage printed with Qt's own message.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    if (error) *error = QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
    return {};
  }
  return DecodePnm(p.readAllStandardOutput());
}

}  // namespace sanetest
