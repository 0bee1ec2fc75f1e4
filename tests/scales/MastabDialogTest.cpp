// The scale list dialog and the scale editor, driven through their buttons.

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "DialogsFixture.h"
#include "base/NumberText.h"

namespace {

using MastabDialogTest = DialogsTest;

// Drives the scale list and the editor it opens through real clicks and keys, then checks both the
// widgets and the catalogue behind them. The tests put scales into the shared `base`, open the
// list on it and press buttons; moves, sorts, deletions and applied edits reach `base` at once,
// while colour and screen diagonal wait until the list closes. Answers to modal windows are
// registered before the click that opens them, and the returned flag tells whether the window
// came. Grid row 0 holds captions, so catalogue index i is at row i + 1.
void ClickRow(int row) {
  QTableWidget *grid = MastForm->MastGrid;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
}

// Gives a grid row, not a catalogue index, and -1 unless exactly one row is selected, so a lost
// selection and a multiple one both fail the comparisons.
int SelectedRow() {
  const auto rows = MastForm->MastGrid->selectionModel()->selectedRows();
  return rows.size() == 1 ? rows.first().row() : -1;
}

// Each digit is one button, 1 for enabled. With three scales, active index 0 turns Up off
// ("11101111") and index 2 turns Dn off ("11110111"); a single scale turns both off. At 100 scales
// the default capacity is reached, so Add is off, and with none only Add and Close remain.
TEST_F(MastabDialogTest, ButtonStatesFollowCountAndActiveScale) {
  struct Case {
    int count, current;
    const char *states;  // Add Edit Del Up Dn SortUp SortDn Close
  } cases[] = {
      {0, 0, "10000001"}, {1, 0, "11100111"}, {3, 1, "11111111"},
      {3, 0, "11101111"}, {3, 2, "11110111"}, {100, 57, "01111111"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " scales, active " << c.current);
    // Empties the catalogue left by the previous case; without it the counts would add up.
    base.SetDefaults();
    for (int i = 0; i < c.count; ++i) base.AddEntry(Entry(QStringLiteral("Объектив %1").arg(i), 0.5f, -6));
    // Has to follow the loop, since each added scale becomes the active one.
    base.Current = quint16(c.current);
    openList();
    EXPECT_EQ(ButtonStates(), QLatin1String(c.states));
    EXPECT_EQ(MastForm->MastGrid->isVisible(), c.count > 0);
    if (c.count > 0) {
      EXPECT_EQ(SelectedRow(), c.current + 1);
    }
    MastForm->CloseButton->click();
    EXPECT_FALSE(MastForm->isVisible());
    EXPECT_EQ(MastForm->result(), mrCancel);
  }
}

// The active index travels with the moved scale. B starts at index 1; Up gives B, A, C with index
// 0, and two Downs give A, B, C and then A, C, B with index 2.
TEST_F(MastabDialogTest, MovesAndGridClicksChangeTheActiveScale) {
  for (const char *n : {"A", "B", "C"}) base.AddEntry(Entry(QString::fromLatin1(n), 1.0f, -3));
  base.Current = 1;
  openList();

  QTest::mouseClick(MastForm->UpButton, Qt::LeftButton);
  EXPECT_EQ(Names(), QStringList({"B", "A", "C"}));
  EXPECT_EQ(base.Current, 0);
  EXPECT_EQ(SelectedRow(), 1);
  EXPECT_EQ(ButtonStates(), QStringLiteral("11101111"));

  QTest::mouseClick(MastForm->DnButton, Qt::LeftButton);
  QTest::mouseClick(MastForm->DnButton, Qt::LeftButton);
  EXPECT_EQ(Names(), QStringList({"A", "C", "B"}));
  EXPECT_EQ(base.Current, 2);
  EXPECT_EQ(SelectedRow(), 3);
  EXPECT_EQ(ButtonStates(), QStringLiteral("11110111"));

  // Row 2 is index 1, which is C after the moves above, so both neighbours exist and all buttons
  // are enabled again.
  ClickRow(2);
  EXPECT_EQ(base.Current, 1);
  EXPECT_EQ(ButtonStates(), QStringLiteral("11111111"));
  // The caption row is no scale: the active one stays, and stays selected.
  ClickRow(0);
  EXPECT_EQ(base.Current, 1);
  EXPECT_EQ(SelectedRow(), 2);
  EXPECT_EQ(MastForm->MastGrid->item(2, 0)->text(), QStringLiteral("C"));
}

// A double click on a scale's row opens the editor on that scale; on the
// caption row it opens nothing.
TEST_F(MastabDialogTest, DoubleClickOnAScaleOpensTheEditor) {
  for (const char *n : {"A", "B", "C"}) base.AddEntry(Entry(QString::fromLatin1(n), 1.0f, -3));
  base.Current = 0;
  openList();
  QTableWidget *grid = MastForm->MastGrid;
  QString edited;
  // The answer is registered ahead of the clicks because a modal editor holds up the click that
  // opens it until it is closed. The name is copied out while the editor is open and compared
  // afterwards.
  auto editor = immtest::answerModal<TMstDialog>([&](TMstDialog *d) {
    edited = d->EditName->text();
    d->Button2->click();
  });
  const QPoint row2 = grid->visualItemRect(grid->item(2, 0)).center();
  // The active scale starts at index 0, so finding B in the editor shows that it follows the
  // clicked row and not the scale that was active before.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row2);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row2);
  ASSERT_TRUE(*editor);
  EXPECT_EQ(edited, QStringLiteral("B"));
  EXPECT_EQ(base.Current, 1);
  const QPoint caption = grid->visualItemRect(grid->item(0, 0)).center();
  // The same pair of events as on row 2, so the missing editor is due to the caption row and not
  // to the way the clicks are sent.
  EXPECT_TRUE(immtest::noModalWhile([&] {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, caption);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, caption);
  }, 200));
}

// In metres per pixel, 2 мкм is 2e-6 and 0,001 мм is 1e-6, so comparing the bare numbers 2 and
// 0.001 would not be enough: the unit counts. The scale in pixels has no length and ranks as the
// coarsest.
TEST_F(MastabDialogTest, SortButtonsRunOppositeSortsAndActivateTheFirst) {
  base.AddEntry(Entry(QStringLiteral("2 мкм"), 2.0f, -6));
  base.AddEntry(Entry(QStringLiteral("пиксели"), 1.0f, 10));
  base.AddEntry(Entry(QStringLiteral("0,001 мм"), 0.001f, -3));
  openList();
  // The last scale added is active. It is also last after the first sort, so the index 0 expected
  // there means the sort activates the first scale and does not follow the old one.
  ASSERT_EQ(base.Current, 2);

  // "По возрастанию" of magnification: the coarsest pixel first.
  QTest::mouseClick(MastForm->UpSortButton, Qt::LeftButton);
  EXPECT_EQ(Names(), QStringList({"пиксели", "2 мкм", "0,001 мм"}));
  EXPECT_EQ(base.Current, 0);
  EXPECT_EQ(SelectedRow(), 1);
  EXPECT_EQ(ButtonStates(), QStringLiteral("11101111"));
  EXPECT_EQ(MastForm->MastGrid->item(3, 1)->text(), QStringLiteral("1 : 0,0010 мм"));

  // Moves the active index away from 0 first, so that the 0 checked after the second sort is not
  // just left over from the first.
  ClickRow(3);
  QTest::mouseClick(MastForm->DnSortButton, Qt::LeftButton);
  EXPECT_EQ(Names(), QStringList({"0,001 мм", "2 мкм", "пиксели"}));
  EXPECT_EQ(base.Current, 0);
  EXPECT_EQ(SelectedRow(), 1);
  EXPECT_EQ(ButtonStates(), QStringLiteral("11101111"));
}

TEST_F(MastabDialogTest, DeletionAsksAndDeletingTheLastHidesTheGrid) {
  base.AddEntry(Entry(QStringLiteral("A"), 1.0f, -3));
  base.AddEntry(Entry(QStringLiteral("B"), 2.0f, -3));
  openList();

  // The question's texts and icon are checked once here; "No" must leave both scales in place.
  auto no = immtest::answerModal<QMessageBox>([](QMessageBox *box) {
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Удаление масштаба"));
    EXPECT_EQ(box->text(), QStringLiteral("Удалить выбранный масштаб?"));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    box->button(QMessageBox::No)->click();
  });
  QTest::mouseClick(MastForm->DelMastButton, Qt::LeftButton);
  EXPECT_TRUE(*no);
  EXPECT_EQ(Names(), QStringList({"A", "B"}));

  // B is active and goes first, then A. Every deletion asks anew, so each round registers its own
  // answer before the click.
  for (int left : {1, 0}) {
    auto yes = immtest::answerModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
    QTest::mouseClick(MastForm->DelMastButton, Qt::LeftButton);
    EXPECT_TRUE(*yes);
    EXPECT_EQ(base.Count, left);
  }
  EXPECT_EQ(Names(), QStringList());
  EXPECT_EQ(base.Current, 0);
  EXPECT_FALSE(MastForm->MastGrid->isVisible());
  EXPECT_EQ(ButtonStates(), QStringLiteral("10000001"));
}

TEST_F(MastabDialogTest, AddingIntoAnEmptyCatalogueStartsFromTheBlankScale) {
  openList();
  // A cancelled editor adds nothing.
  auto cancelled = immtest::answerModal<TMstDialog>([](TMstDialog *d) { d->Button2->click(); });
  QTest::mouseClick(MastForm->AddMastButton, Qt::LeftButton);
  EXPECT_TRUE(*cancelled);
  EXPECT_EQ(base.Count, 0);

  // Collected while the editor is open and compared after it has closed.
  QStringList shown;
  auto applied = immtest::answerModal<TMstDialog>([&](TMstDialog *d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Масштаб"));
    shown << d->EditName->text() << d->EditMst->text() << d->ComboRaz->currentText() << d->ScaleEdit->text()
          << d->ScaleLabel->text();
    // Only the name is typed; the value 1, the unit пикс and the bar length 100 come from the
    // blank scale, and the label text checked below shows that they were stored.
    d->EditName->setText(QStringLiteral("Новый"));
    d->Button1->click();
  });
  QTest::mouseClick(MastForm->AddMastButton, Qt::LeftButton);
  EXPECT_TRUE(*applied);
  EXPECT_EQ(shown, QStringList({"", "1,0000", "пикс", "100,00", "пикс"}));
  EXPECT_EQ(base.Count, 1);
  EXPECT_EQ(base.Current, 0);
  EXPECT_TRUE(MastForm->MastGrid->isVisible());
  // Stops the test here if the row is missing, since the next line dereferences the item in row 1.
  ASSERT_EQ(MastForm->MastGrid->rowCount(), 2);
  EXPECT_EQ(MastForm->MastGrid->item(1, 0)->text(), QStringLiteral("Новый"));
  EXPECT_EQ(base.LabelText(-1), QStringLiteral("1 : 1,0000 пикс"));
  EXPECT_EQ(ButtonStates(), QStringLiteral("11100111"));
}

// Whatever the first showing of the editor left focused, the next one
// starts on the name: typed there, a name with a space stays a name, where
// on «Калибр» the space opened the calibration's picture dialog.
TEST_F(MastabDialogTest, EveryShowingOfTheEditorStartsOnTheName) {
  // One way to finish the first showing of the editor. They differ in where the focus is left and
  // in whether a scale is added, and the second showing must start on the name after each of them.
  struct Ending {
    const char *what;
    std::function<void(TMstDialog *)> leave;
  };
  const Ending endings[] = {
      {"Калибр pressed, its picture dialog cancelled, then Отмена",
       [](TMstDialog *d) {
         auto none = immtest::answerModal<QFileDialog>([](QFileDialog *f) { f->reject(); });
         QTest::mouseClick(d->Button3, Qt::LeftButton);
         EXPECT_TRUE(*none);
         QTest::mouseClick(d->Button2, Qt::LeftButton);
       }},
      {"tabbed to Калибр, then Escape",
       [](TMstDialog *d) {
         d->Button3->setFocus(Qt::TabFocusReason);
         QTest::keyClick(d, Qt::Key_Escape);
       }},
      {"Применить clicked", [](TMstDialog *d) { QTest::mouseClick(d->Button1, Qt::LeftButton); }},
  };
  // Number of scales expected in the catalogue. The first two endings cancel, so their rounds add
  // one scale each; the third applies, so its round adds two, giving 1, 2 and 4 at the ends of the
  // rounds.
  int added = 0;
  for (const Ending &e : endings) {
    SCOPED_TRACE(e.what);
    openList();
    QWidget *firstFocus = nullptr;
    auto first = immtest::answerModal<TMstDialog>([&](TMstDialog *d) {
      // The list stays the active window for a moment under load; the
      // editor's own focus counts once it is the active one.
      QTest::qWaitFor([d] { return QApplication::activeWindow() == d && QApplication::focusWidget(); }, 2000);
      // Taken before the ending runs, because the ending itself moves the focus.
      firstFocus = QApplication::focusWidget();
      e.leave(d);
    });
    QTest::mouseClick(MastForm->AddMastButton, Qt::LeftButton);
    ASSERT_TRUE(*first);
    EXPECT_EQ(firstFocus, MstDialog->EditName);
    // The result is read from the editor after it has closed, so the count follows what the ending
    // really did.
    if (MstDialog->result() == mrOk) ++added;

    // A picture dialog coming now would be the fault.
    bool calibrationOpened = false;
    // Registered before the second showing, so that a picture dialog opened by a stray space is
    // recorded and dismissed instead of holding up the test.
    auto stray = immtest::answerModalWidget([](QWidget *w) { return qobject_cast<QFileDialog *>(w) != nullptr; },
                                            [&](QWidget *w) {
                                              calibrationOpened = true;
                                              qobject_cast<QFileDialog *>(w)->reject();
                                            },
                                            3000, false);
    QWidget *secondFocus = nullptr;
    auto second = immtest::answerModal<TMstDialog>([&](TMstDialog *d) {
      QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 1000);
      secondFocus = QApplication::focusWidget();
      // The keys go to whatever widget has the focus, not to the name field directly. If a button
      // had it, the space would press that button, which is the case being tested.
      QTest::keyClicks(secondFocus, QStringLiteral("Lens 40 x"));
      QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(MastForm->AddMastButton, Qt::LeftButton);
    ASSERT_TRUE(*second);
    // Ends the watch before the next round, where an ending may open a picture dialog on purpose.
    stray.cancel();
    EXPECT_FALSE(calibrationOpened);
    EXPECT_EQ(secondFocus, MstDialog->EditName);
    ++added;
    // Guards the index `added - 1` used on the next line.
    ASSERT_EQ(base.Count, added);
    EXPECT_EQ(base.Items[size_t(added - 1)].NameText(), QStringLiteral("Lens 40 x"));
    MastForm->CloseButton->click();
  }
}

// The value is shown with four decimals and the bar length with two, and the shown numbers are
// what gets stored: 0.123456 becomes 0.1235 and 12.345 becomes 12.35. Both move by far less than 1
// %, so no question appears.
TEST_F(MastabDialogTest, EditingStoresTheNumbersAsShown) {
  base.AddEntry(Entry(QStringLiteral("Первый"), 7.0f, -3));
  base.AddEntry(Entry(QStringLiteral("Второй"), 0.123456f, -3, 12.345f));
  openList();
  ASSERT_EQ(base.Current, 1);

  QStringList shown;
  auto applied = immtest::answerModal<TMstDialog>([&](TMstDialog *d) {
    shown << d->EditName->text() << d->EditMst->text() << d->ComboRaz->currentText() << d->ScaleEdit->text();
    d->Button1->click();
  });
  QTest::mouseClick(MastForm->EditMastButton, Qt::LeftButton);
  EXPECT_TRUE(*applied);
  EXPECT_EQ(shown, QStringList({"Второй", "0,1235", "мм", "12,35"}));
  const ScaleEntry e = base.Items[1];
  EXPECT_EQ(e.UnitsPerPixel, 0.1235f);
  EXPECT_EQ(e.BarLength, 12.35f);
  EXPECT_EQ(e.UnitCode, -3);
  EXPECT_EQ(e.NameText(), QStringLiteral("Второй"));
  // The edit must reach the active scale only; the one before it keeps its value.
  EXPECT_EQ(base.Items[0].UnitsPerPixel, 7.0f);
  EXPECT_EQ(MastForm->MastGrid->item(2, 1)->text(), QStringLiteral("1 : 0,1235 мм"));

  // Cancel leaves the scale as it was, whatever was typed.
  auto cancelled = immtest::answerModal<TMstDialog>([](TMstDialog *d) {
    d->EditMst->setText(QStringLiteral("9"));
    d->Button2->click();
  });
  QTest::mouseClick(MastForm->EditMastButton, Qt::LeftButton);
  EXPECT_TRUE(*cancelled);
  EXPECT_EQ(base.Items[1].UnitsPerPixel, 0.1235f);
}

TEST_F(MastabDialogTest, ChangingTheUnitKeepsTheNumber) {
  base.AddEntry(Entry(QStringLiteral("Объектив"), 0.5f, -3, 20.0f));
  openList();
  QStringList after;
  auto applied = immtest::answerModal<TMstDialog>([&](TMstDialog *d) {
    EXPECT_EQ(d->ScaleLabel->text(), QStringLiteral("мм"));
    // The key is handled by the focused combo box; мкм stands just before мм in the unit list, so
    // one Up is enough.
    d->ComboRaz->setFocus();
    QTest::keyClick(d->ComboRaz, Qt::Key_Up);  // мм -> мкм, as the user would pick it
    after << d->ComboRaz->currentText() << d->ScaleLabel->text() << d->EditMst->text() << d->ScaleEdit->text();
    d->Button1->click();
  });
  QTest::mouseClick(MastForm->EditMastButton, Qt::LeftButton);
  EXPECT_TRUE(*applied);
  EXPECT_EQ(after, QStringList({"мкм", "мкм", "0,5000", "20,00"}));
  EXPECT_EQ(base.Items[0].UnitCode, -6);
  EXPECT_EQ(base.LabelText(-1), QStringLiteral("1 : 0,5000 мкм"));
}

TEST_F(MastabDialogTest, ColourAndDiagonalReachTheCatalogueOnlyOnClosing) {
  base.AddEntry(Entry(QStringLiteral("A"), 1.0f, -3));
  openList();
  EXPECT_EQ(MastForm->ScDiag->text(), QStringLiteral("355"));
  EXPECT_EQ(MastForm->ColorShape->brushColor(), QColor(255, 0, 0));

  // Typed early and left alone, so that the checks before closing cover a changed diagonal as well
  // as a changed colour.
  MastForm->ScDiag->setText(QStringLiteral("430"));
  // Picks a colour and then rejects the dialog: the shape must keep the old red, not the colour
  // last tried. The right button opens the dialog here, the left one below.
  auto cancelled = immtest::answerModal<QColorDialog>([](QColorDialog *d) {
    d->setCurrentColor(QColor(1, 2, 3));
    d->reject();
  });
  QTest::mouseClick(MastForm->ColorShape, Qt::RightButton);
  EXPECT_TRUE(*cancelled);
  EXPECT_EQ(MastForm->ColorShape->brushColor(), QColor(255, 0, 0));

  // The colour the dialog opens with. It has to be the shape's red, so the colour rejected just
  // before has left no trace.
  QColor preset;
  auto chosen = immtest::answerModal<QColorDialog>([&](QColorDialog *d) {
    preset = d->currentColor();
    d->setCurrentColor(QColor(0, 128, 255));
    d->accept();
  });
  QTest::mouseClick(MastForm->ColorShape, Qt::LeftButton);
  EXPECT_TRUE(*chosen);
  EXPECT_EQ(preset, QColor(255, 0, 0));
  EXPECT_EQ(MastForm->ColorShape->brushColor(), QColor(0, 128, 255));
  // The form already shows the new colour and diagonal, but the catalogue still has 355 and red
  // until the list is closed.
  EXPECT_EQ(base.ScreenDiagonal, 355);
  EXPECT_EQ(base.OverlayColor(), QColor(255, 0, 0));

  QTest::mouseClick(MastForm->CloseButton, Qt::LeftButton);
  EXPECT_FALSE(MastForm->isVisible());
  EXPECT_EQ(base.ScreenDiagonal, 430);
  EXPECT_EQ(base.OverlayRed, 0);
  EXPECT_EQ(base.OverlayGreen, 128);
  EXPECT_EQ(base.OverlayBlue, 255);

  // Closed by the title bar, the dialog takes them too; the next showing
  // starts from the catalogue.
  openList();
  EXPECT_EQ(MastForm->ScDiag->text(), QStringLiteral("430"));
  // The largest diagonal accepted; 65536 is refused in the next test.
  MastForm->ScDiag->setText(QStringLiteral("65535"));
  MastForm->close();
  EXPECT_EQ(base.ScreenDiagonal, 65535);
  EXPECT_EQ(MastForm->result(), mrCancel);
}

// Covers text that is no number, fractions with either separator, values just outside 1 to 65535,
// a negative number and an empty field. Each one is refused, so the catalogue's 355 holds through
// all rounds.
TEST_F(MastabDialogTest, DiagonalThatIsNoWholeNumberIsReportedAndTheOldOneKept) {
  for (const char *text : {"abc", "12,5", "12.5", "0", "65536", "-3", ""}) {
    SCOPED_TRACE(text);
    openList();
    MastForm->ScDiag->setText(QString::fromUtf8(text));
    // Sets the shape directly, without the colour dialog, to show that a refused diagonal does not
    // keep the colour from being stored.
    MastForm->ColorShape->setBrushColor(QColor(10, 20, 30));
    QString message;
    auto reported = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
      message = box->text();
      EXPECT_EQ(box->icon(), QMessageBox::Critical);
      box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(MastForm->CloseButton, Qt::LeftButton);
    EXPECT_TRUE(*reported);
    // Only the start of the message is compared, with the rejected text quoted as typed; whatever
    // follows is left open.
    EXPECT_TRUE(message.startsWith(QStringLiteral("\"%1\" не является правильным целым числом").arg(text)))
        << message.toStdString();
    EXPECT_EQ(base.ScreenDiagonal, 355);
    // The rest of the closing goes on.
    EXPECT_EQ(base.OverlayColor(), QColor(10, 20, 30));
    EXPECT_FALSE(MastForm->isVisible());
  }
}

// Works on the editor without opening the list. The name has 128 bytes and the last is kept for
// the closing zero, so 127 characters fit; "Ж" takes one byte in Windows-1251, which makes
// characters and bytes equal here.
TEST_F(MastabDialogTest, EditorKeepsNamesWithinTheRecord) {
  MstDialog->ShowEntry(ScaleEntry());
  MstDialog->EditName->setText(QString(200, QChar(0x0416)));  // 200 x "Ж"
  EXPECT_EQ(MstDialog->EditName->text().size(), 127);
  const ScaleEntry e = MstDialog->ReadEntry();
  EXPECT_EQ(e.Name[126], '\xC6');  // "Ж" in Windows-1251
  EXPECT_EQ(e.Name[127], '\0');
  EXPECT_EQ(e.NameText(), QString(127, QChar(0x0416)));
}

// The editor stores its numbers as it shows them, rounded, unless that would
// turn a value into 0 or move it by more than 1 %: then it says so, offers
// the smaller unit where there is one, and stores nothing.
// Characters the scale file cannot hold are named when the scale is
// applied: "No" goes back to the name, "Yes" applies it with '?' in their
// place.
TEST_F(MastabDialogTest, ApplyingANameWithCharactersTheFileCannotHoldNamesThem) {
  for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(int(answer));
    // The same editor serves both rounds, so an old result is cleared first; a leftover mrOk would
    // look like an applied name.
    MstDialog->setResult(0);
    MstDialog->ShowEntry(Entry(QStringLiteral("Объектив"), 0.5f, -3, 100.0f));
    // The guillemets exist in the code page and stay; only × and Ä are lost, so the name applied
    // after "Yes" reads "Объектив 40? «?»".
    MstDialog->EditName->setText(QStringLiteral("Объектив 40× «Ä»"));
    QString told;
    auto answered = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
      told = b->text();
      b->button(answer)->click();
    });
    MstDialog->Button1->click();
    ASSERT_TRUE(*answered);
    EXPECT_TRUE(told.contains(QStringLiteral("«×», «Ä»"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("«?»"))) << told.toStdString();
    // One comparison for both answers: the editor is accepted exactly when "Yes" was pressed.
    EXPECT_EQ(MstDialog->result() == mrOk, answer == QMessageBox::Yes);
    if (answer == QMessageBox::Yes) EXPECT_EQ(MstDialog->ReadEntry().NameText(), QStringLiteral("Объектив 40? «?»"));
  }
  // A name the file holds is applied without a word.
  MstDialog->setResult(0);
  MstDialog->EditName->setText(QStringLiteral("Объектив №3, µ"));
  EXPECT_TRUE(immtest::noModalWhile([] { MstDialog->Button1->click(); }, 100));
  EXPECT_EQ(MstDialog->result(), mrOk);
}

// The checks work on the relative change. 0.010049 shown as 0,0100 moves by about 0.5 % and
// passes, while 0.00016 would become 0,0002, a move of 25 %, and is questioned. Taking the smaller
// unit multiplies both numbers by 1000, so 0.00016 мм with a bar of 100 мм becomes 0,1600 and
// 100000,00 мкм. Å and пикс have no smaller unit to offer, so their message has only OK to press.
TEST_F(MastabDialogTest, EditorNeverStoresAValueItsRoundingWouldLose) {
  struct Case {
    const char *what;
    float value;
    int code;
    float bar;
    const char *typedValue;  // typed over EditMst, or null
    // The message: none (null), or the part it must hold; then the answer.
    const char *message;
    QMessageBox::StandardButton answer;
    // Afterwards: the editor's fields, and whether it closed with OK.
    const char *fields;
    // Refers to the first press of Button1. It is false even when "Yes" is answered, since that
    // answer converts the fields and leaves the editor open.
    bool stored;
  };
  const Case cases[] = {
      {"harmless rounding", 0.123456f, -3, 12.345f, nullptr, nullptr, QMessageBox::NoButton,
       "0,1235 мм 12,35", true},
      {"moved by under 1 %", 0.010049f, -3, 100.0f, nullptr, nullptr, QMessageBox::NoButton,
       "0,0100 мм 100,00", true},
      {"a typed 0", 0.5f, -3, 100.0f, "0", nullptr, QMessageBox::NoButton, "0 мм 100,00", true},
      {"2e-05 мм, smaller unit taken", 2e-05f, -3, 100.0f, nullptr,
       "Перейти к единице «мкм»? Масштаб будет 1\u00a0:\u00a00,0200\u00a0мкм, шкала 100000,00\u00a0мкм.",
       QMessageBox::Yes, "0,0200 мкм 100000,00", false},
      {"2e-05 мм, smaller unit refused", 2e-05f, -3, 100.0f, nullptr,
       "масштаб 1\u00a0:\u00a00,00002\u00a0мм с четырьмя знаками после запятой стал бы 1\u00a0:\u00a00,0000\u00a0мм",
       QMessageBox::No, "0,0000 мм 100,00", false},
      {"2e-05 Å", 2e-05f, -10, 100.0f, nullptr, "Меньшей единицы", QMessageBox::Ok,
       "0,0000 А 100,00", false},
      {"2e-05 пикс", 2e-05f, 10, 100.0f, nullptr, "Меньшей единицы", QMessageBox::Ok,
       "0,0000 пикс 100,00", false},
      {"moved by 25 %", 0.00016f, -3, 100.0f, nullptr, "1\u00a0:\u00a00,1600\u00a0мкм", QMessageBox::Yes,
       "0,1600 мкм 100000,00", false},
      {"bar length 0.004", 0.5f, -3, 0.004f, nullptr,
       "шкала 0,004\u00a0мм с двумя знаками после запятой стала бы 0,00\u00a0мм", QMessageBox::Yes,
       "500,0000 мкм 4,00", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MstDialog->setResult(0);
    MstDialog->ShowEntry(Entry(QStringLiteral("Объектив"), c.value, c.code, c.bar));
    // The numbers are left alone in most cases, which shows that a loss is caught even when the
    // user changes nothing but the name.
    MstDialog->EditName->setText(QStringLiteral("Объектив 2"));  // only the name changed
    // A typed 0 replaces the value on purpose, so it counts as the user's own number and is stored
    // without a question.
    if (c.typedValue) MstDialog->EditMst->setText(QString::fromUtf8(c.typedValue));
    if (c.message) {
      QString told;
      auto answered = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
        told = b->text();
        b->button(c.answer)->click();
      });
      MstDialog->Button1->click();
      EXPECT_TRUE(*answered);
      EXPECT_TRUE(told.contains(QString::fromUtf8(c.message))) << told.toUtf8().constData();
    } else {
      // With no message expected, a modal window of any kind during the press fails the case.
      EXPECT_TRUE(immtest::noModalWhile([] { MstDialog->Button1->click(); }, 100));
    }
    // Joined as value, unit and bar length, the order used in the table, so a conversion of one
    // number without the other would show.
    const QString fields = MstDialog->EditMst->text() + ' ' + MstDialog->ScaleLabel->text() + ' ' +
                           MstDialog->ScaleEdit->text();
    EXPECT_EQ(fields, QString::fromUtf8(c.fields));
    EXPECT_EQ(MstDialog->result() == mrOk, c.stored);
    if (c.stored) {
      const ScaleEntry e = MstDialog->ReadEntry();
      EXPECT_EQ(e.UnitsPerPixel, ParseNumber(MstDialog->EditMst->text()));
      // The stored value must be 0 exactly when a value was typed, because the only typed value in
      // the table is 0. A zero in any other stored case would mean that rounding had wiped the
      // number out.
      EXPECT_NE(e.UnitsPerPixel == 0.0f, c.typedValue == nullptr);
    } else if (c.answer == QMessageBox::Yes) {
      // The converted fields are stored at the next press, as shown.
      EXPECT_TRUE(immtest::noModalWhile([] { MstDialog->Button1->click(); }, 100));
      EXPECT_EQ(MstDialog->result(), mrOk);
      EXPECT_EQ(MstDialog->ReadEntry().UnitCode, -6);
    }
  }
}

}  // namespace
