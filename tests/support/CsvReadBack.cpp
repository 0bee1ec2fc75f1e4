#include "support/CsvReadBack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace immtest {

QList<QStringList> readDelimitedWithPython(const QByteArray &bytes, char delimiter) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (python.isEmpty()) {
    ADD_FAILURE() << "python3 is needed to read the text back";
    return {};
  }
  static const char *script =
      "import csv, io, json, sys\n"
      "data = sys.stdin.buffer.read().decode('utf-8-sig')\n"
      "rows = list(csv.reader(io.StringIO(data, newline=''), delimiter=sys.argv[1], strict=True))\n"
      "sys.stdout.write(json.dumps(rows))\n";
  QProcess p;
  p.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), QString(QLatin1Char(delimiter))});
  if (!p.waitForStarted(10000)) {
    ADD_FAILURE() << "python3 did not start";
    return {};
  }
  p.write(bytes);
  p.closeWriteChannel();
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << "python3 could not read the text: " << p.readAllStandardError().toStdString();
    return {};
  }
  QList<QStringList> rows;
  for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
    QStringList fields;
    for (const QJsonValue &f : row.toArray()) fields << f.toString();
    rows << fields;
  }
  return rows;
}

}  // namespace immtest
