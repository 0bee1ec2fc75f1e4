// The tool icons at the screen's density: drawn at the pixel ratio asked
// for, not a 36 x 36 pixmap stretched.
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include "workspace/Artwork.h"

namespace {

// The share of pixels neither empty nor fully covered: an edge drawn at the
// pixmap's own resolution is one pixel of blend wide, a stretched one two or
// more.
double BlendedShare(const QImage &img) {
  int blended = 0, drawn = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int a = qAlpha(img.pixel(x, y));
      if (a == 0) continue;
      ++drawn;
      if (a < 250) ++blended;
    }
  return drawn ? double(blended) / drawn : 1.0;
}

TEST(ToolIcons, EachIsDrawnAtTheScreensPixelRatio) {
  for (const char *name : {"open", "line", "circle", "print", "zoomplus", "exit", "sortup"}) {
    SCOPED_TRACE(name);
    const QIcon icon = ToolIcon(QString::fromLatin1(name));
    ASSERT_FALSE(icon.isNull());
    const QImage one = icon.pixmap(QSize(36, 36), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    for (const double ratio : {1.0, 1.5, 2.0}) {
      SCOPED_TRACE(ratio);
      const QPixmap pm = icon.pixmap(QSize(36, 36), ratio);
      EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), ratio);
      EXPECT_EQ(pm.size(), QSize(qRound(36 * ratio), qRound(36 * ratio)));
      const QImage drawn = pm.toImage().convertToFormat(QImage::Format_ARGB32);
      // The same drawing: at the size of the 100 % icon they agree.
      const QImage back = drawn.scaled(36, 36, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      int far = 0;
      for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x)
          if (qAbs(qAlpha(back.pixel(x, y)) - qAlpha(one.pixel(x, y))) > 96) ++far;
      EXPECT_LE(far, 36) << "not the same drawing";
      if (ratio > 1.0) {
        // Sharper than the 100 % icon stretched to the same pixels.
        const QImage stretched =
            one.scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(BlendedShare(drawn), BlendedShare(stretched) * 0.8)
            << BlendedShare(drawn) << " against " << BlendedShare(stretched);
      }
    }
  }
}

TEST(ToolIcons, DisabledLookComesFromTheStyleAtTheSameRatio) {
  const QIcon icon = ToolIcon(QStringLiteral("line"));
  const QPixmap normal = icon.pixmap(QSize(36, 36), 2.0, QIcon::Normal);
  const QPixmap disabled = icon.pixmap(QSize(36, 36), 2.0, QIcon::Disabled);
  EXPECT_DOUBLE_EQ(disabled.devicePixelRatio(), 2.0);
  EXPECT_EQ(disabled.size(), normal.size());
  EXPECT_NE(disabled.toImage(), normal.toImage());
}

}  // namespace
