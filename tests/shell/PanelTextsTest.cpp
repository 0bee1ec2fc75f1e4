#include <QComboBox>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>

#include <limits>

#include "ShellFixture.h"

namespace {

class PanelTextsTest : public MainWindowTest {
protected:
  // A catalogue in the program folder before the window reads it.
  void storeScale(const QString &name, float unitsPerPixel, qint32 unitCode) {
    MastBase base;
    base.Load(home + "Mast.dat");
    ScaleEntry e;
    e.SetName(name);
    e.UnitsPerPixel = unitsPerPixel;
    e.UnitCode = unitCode;
    base.AddEntry(e);
    base.Current = quint16(base.Count - 1);
    ASSERT_TRUE(base.Save(home + "Mast.dat").ok);
  }
};

// A scale whose value is no number (a damaged file, a division by zero)
// shows a dash in the information grid and the scale label, never "nan" or
// "inf".
TEST_F(PanelTextsTest, DamagedScaleValuesShowAsADash) {
  storeScale(QStringLiteral("Повреждённый"), std::numeric_limits<float>::quiet_NaN(), -6);
  createWindow();
  MainForm->AddImageFile(makeImage("a.png", 64, 48));
  EXPECT_EQ(MainForm->MastLabel->text(), QStringLiteral("1 : — мкм"));
  EXPECT_EQ(MainForm->PropGrid->item(0, 1)->text(), QStringLiteral("64x48"));
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(MainForm->PropGrid->item(row, 1)->text(), QStringLiteral("—")) << row;
}

// The active scale's text keeps a gap from its caption «Масштаб», however
// long it is and however narrow the panel.
TEST_F(PanelTextsTest, ScaleLabelKeepsAGapFromItsCaption) {
  storeScale(QStringLiteral("Объектив"), 0.5868f, 10);  // 1 : 0,5868 пикс
  storeScale(QStringLiteral("Длинный"), 123456.7891f, -9);
  createWindow();
  for (int index : {0, 1}) {
    MainForm->MastBox->setCurrentIndex(index);
    MainForm->MastBoxChange();
    for (int panel : {205, 260, 400}) {
      MainForm->Splitter1->setSizes({panel, 1200 - panel});
      QApplication::processEvents();
      MainForm->ImageListPanelResize();
      const QLabel *caption = MainForm->Label2, *label = MainForm->MastLabel;
      const int captionEnd = caption->x() + caption->fontMetrics().horizontalAdvance(caption->text());
      const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
      // Right-aligned: the text starts at the right edge less its width,
      // but never left of the label, which clips it.
      const int textStart = qMax(label->x(), label->geometry().right() + 1 - textWidth);
      EXPECT_GE(textStart - captionEnd, 4) << label->text().toStdString() << " panel " << panel;
    }
  }
}

}  // namespace
