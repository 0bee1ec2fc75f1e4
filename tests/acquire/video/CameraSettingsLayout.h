#pragma once
// A check of the camera settings window's rows for the font in use: every
// text whole, every control inside its panel, the parts of a row side by
// side without overlap.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include "acquire/video/KorvaneCameraControl.h"

inline void ExpectRowsFitTheirTexts(TfrmVideoQuality &w) {
  for (const char *name : {"Exposure", "Gain", "Gamma", "Brightness", "Contrast", "Hue", "Saturation",
                           "Sharpness", "WhiteBalance", "Focus"}) {
    SCOPED_TRACE(name);
    const QString n = QLatin1String(name);
    auto *label = w.findChild<QLabel *>("lbl" + n);
    auto *icon = w.findChild<QLabel *>("img" + n);
    auto *bar = w.findChild<QSlider *>("tbr" + n);
    auto *button = w.findChild<QPushButton *>("btn" + n);
    auto *box = w.findChild<QCheckBox *>("chk" + n);
    auto *value = w.findChild<QLabel *>("val" + n);
    ASSERT_TRUE(label && icon && bar && button && box && value);
    // The bar's value under the caption: the widest number fits, and the two
    // lie one above the other.
    EXPECT_LE(value->fontMetrics().horizontalAdvance(QStringLiteral("-88888")), value->width());
    EXPECT_LE(label->geometry().bottom(), value->geometry().top());
    EXPECT_LE(value->geometry().right(), icon->geometry().left());
    EXPECT_LE(value->geometry().bottom(), value->parentWidget()->height() - 1);
    EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
    EXPECT_LE(button->sizeHint().width(), button->width());
    EXPECT_LE(box->sizeHint().width(), box->width());
    EXPECT_LE(label->geometry().right(), icon->geometry().left());
    EXPECT_LT(icon->geometry().right(), bar->geometry().left());
    EXPECT_LT(bar->geometry().right(), button->geometry().left());
    EXPECT_LT(button->geometry().right(), box->geometry().left());
    EXPECT_LE(box->geometry().right(), box->parentWidget()->width() - 1);
    EXPECT_LE(bar->width(), 300);
    EXPECT_GE(bar->width(), 200);
  }
}
