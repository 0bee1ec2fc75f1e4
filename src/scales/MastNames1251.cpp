// Scale names as the file keeps them: Windows-1251 bytes.
#include "scales/Mastmetods.h"

#include <QHash>
#include <QStringDecoder>

#include <cstring>

namespace {

struct Cp1251 {
  QChar toUnicode[256];
  QHash<char16_t, uchar> fromUnicode;
};

// Built once from Qt's converter, so that every character maps one to one
// and one that the code page lacks is seen as missing (the converter itself
// would write a substitute byte).
const Cp1251 &Cp1251Table() {
  static const Cp1251 table = [] {
    Cp1251 t;
    QStringDecoder decoder("windows-1251");
    for (int b = 0; b < 256; ++b) {
      QChar c = QChar(b < 0x80 ? char16_t(b) : char16_t(0xFFFD));
      if (decoder.isValid() && b >= 0x80) {
        const char byte = char(b);
        const QString one = decoder.decode(QByteArrayView(&byte, 1));
        decoder.resetState();
        if (one.size() == 1) c = one[0];
      }
      t.toUnicode[b] = c;
      if (b != 0 && c != QChar(0xFFFD)) t.fromUnicode.insert(c.unicode(), uchar(b));
    }
    return t;
  }();
  return table;
}

}  // namespace

QString ScaleEntry::NameText() const {
  const Cp1251 &t = Cp1251Table();
  QString out;
  for (int i = 0; i < int(sizeof Name) && Name[i] != 0; ++i) out += t.toUnicode[uchar(Name[i])];
  return out;
}

void ScaleEntry::SetName(const QString &name) {
  const Cp1251 &t = Cp1251Table();
  int n = 0;
  for (qsizetype i = 0; i < name.size() && n < int(sizeof Name) - 1; ++i) {
    const char16_t u = name[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1].unicode())) {
      ++i;  // one character outside the code page
      Name[n++] = '?';
      continue;
    }
    const auto it = t.fromUnicode.constFind(u);
    Name[n++] = it == t.fromUnicode.constEnd() ? '?' : char(*it);
  }
  std::memset(Name + n, 0, sizeof Name - n);
}

QString CharactersLostInScaleName(const QString &name) {
  const Cp1251 &t = Cp1251Table();
  QString lost;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t u = name[i].unicode();
    QString one(name[i]);
    if (QChar::isHighSurrogate(u) && i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1].unicode())) {
      one += name[++i];
    } else if (t.fromUnicode.contains(u)) {
      continue;
    }
    if (!lost.contains(one)) lost += one;
  }
  return lost;
}
