// The option model over descriptors a backend should never send, and the
// scan loop over parameters and data that cannot make a picture.

#include "support/FakeScanDevice.h"
#include "acquire/scan/ScanOptions.h"
#include "acquire/scan/ScanRun.h"
#include "support/TestSupport.h"

namespace {

// Two tests build a ScanOptionModel over descriptors made by hand and check the kind, constraint
// and values it gives them. The third queues a frame for ScanRun and expects a failure with a
// message and no image. FakeScanDevice holds the descriptors, lists and ranges, so it is declared
// before the model or run that uses it. Sel marks an option that software can both set and read
// back.
constexpr SANE_Int Sel = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;

// Descriptors are added in the order of the expected table below, because the two are matched by
// index.
TEST(ScanOptionModel, HostileDescriptorsBuildNoBrokenOption) {
  FakeScanDevice dev;
  dev.Add("no-size", SANE_TYPE_INT, 0, Sel);
  auto &emptyList = dev.Add("empty-word-list", SANE_TYPE_INT, 4, Sel);
  emptyList.d.constraint_type = SANE_CONSTRAINT_WORD_LIST;
  // A SANE word list starts with its own length, so {0} is a list without values. The option is
  // still a plain integer, only the constraint is dropped.
  emptyList.d.constraint.word_list = dev.words_.emplace_back(std::vector<SANE_Word>{0}).data();
  auto &negList = dev.Add("negative-word-list", SANE_TYPE_INT, 4, Sel);
  negList.d.constraint_type = SANE_CONSTRAINT_WORD_LIST;
  // Here the length word itself is negative and must not be used as a count.
  negList.d.constraint.word_list = dev.words_.emplace_back(std::vector<SANE_Word>{-5}).data();
  auto &backwards = dev.Add("backwards-range", SANE_TYPE_INT, 4, Sel);
  backwards.d.constraint_type = SANE_CONSTRAINT_RANGE;
  // SANE_Range is min, max, quant: 10 to 1 admits no value, so the range is dropped and the option
  // stays.
  backwards.d.constraint.range = &dev.ranges_.emplace_back(SANE_Range{10, 1, 1});
  auto &noQuant = dev.Add("int-quant-0", SANE_TYPE_INT, 4, Sel);
  noQuant.d.constraint_type = SANE_CONSTRAINT_RANGE;
  // A quant of 0 is legal in SANE and means no fixed step, so this range is kept.
  noQuant.d.constraint.range = &dev.ranges_.emplace_back(SANE_Range{1, 9, 0});
  auto &fixedQuant = dev.Add("fixed-quant-0", SANE_TYPE_FIXED, 4, Sel);
  fixedQuant.d.constraint_type = SANE_CONSTRAINT_RANGE;
  fixedQuant.d.constraint.range = &dev.ranges_.emplace_back(SANE_Range{SANE_FIX(-1.5), SANE_FIX(2.5), 0});
  auto &nullRange = dev.Add("null-range", SANE_TYPE_FIXED, 4, Sel);
  // The type promises a range, but none is assigned here.
  nullRange.d.constraint_type = SANE_CONSTRAINT_RANGE;
  auto &emptyStrings = dev.Add("empty-string-list", SANE_TYPE_STRING, 16, Sel);
  emptyStrings.d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
  // A SANE string list ends at a null pointer, so this one ends before its first entry.
  emptyStrings.d.constraint.string_list = dev.lists_.emplace_back(std::vector<const char *>{nullptr}).data();
  auto &noTitle = dev.Add("untitled", SANE_TYPE_BOOL, 4, Sel);
  noTitle.d.title = nullptr;
  auto &nothing = dev.Add("", SANE_TYPE_BOOL, 4, Sel);
  nothing.d.name = nullptr;
  nothing.d.title = nullptr;
  nothing.d.desc = nullptr;
  // SANE's value types run from 0 to 5.
  dev.Add("unknown-type", 17, 4, Sel);
  dev.Add("huge-string", SANE_TYPE_STRING, 1 << 30, Sel);
  // Six bytes is one and a half 4-byte SANE words.
  dev.Add("odd-size-int", SANE_TYPE_INT, 6, Sel);
  dev.Add("bool-array", SANE_TYPE_BOOL, 8, Sel);
  // Claims many more options than it describes.
  dev.countClaimed = 1 << 30;

  ScanOptionModel model(dev);
  // Stops the test on a wrong count, since the loop below indexes Options() directly. The model
  // must hold the options really described, not the number claimed.
  ASSERT_EQ(model.Options().size(), qsizetype(dev.options.size()));
  struct Expect {
    const char *name;
    ScanOption::Kind kind;
    ScanOption::Constraint constraint;
  } expected[] = {
      {"no-size", ScanOption::Unusable, ScanOption::None},
      {"empty-word-list", ScanOption::Int, ScanOption::None},
      {"negative-word-list", ScanOption::Int, ScanOption::None},
      {"backwards-range", ScanOption::Int, ScanOption::None},
      {"int-quant-0", ScanOption::Int, ScanOption::Range},
      {"fixed-quant-0", ScanOption::Fixed, ScanOption::Range},
      {"null-range", ScanOption::Fixed, ScanOption::None},
      {"empty-string-list", ScanOption::String, ScanOption::None},
      {"untitled", ScanOption::Bool, ScanOption::None},
      {"", ScanOption::Bool, ScanOption::None},
      {"unknown-type", ScanOption::Unusable, ScanOption::None},
      {"huge-string", ScanOption::Unusable, ScanOption::None},
      {"odd-size-int", ScanOption::Unusable, ScanOption::None},
      {"bool-array", ScanOption::Unusable, ScanOption::None},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ScanOption &o = model.Options()[qsizetype(i)];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(o.name, QByteArray(expected[i].name));
    EXPECT_EQ(o.kind, expected[i].kind);
    EXPECT_EQ(o.constraint, expected[i].constraint);
    EXPECT_FALSE(o.title.isEmpty());
    if (o.kind == ScanOption::Unusable) {
      EXPECT_FALSE(o.problem.isEmpty());
      EXPECT_FALSE(o.Settable());
      EXPECT_FALSE(model.Value(o).has_value());
      // An unusable option answers -1 to a write, where an accepted write gives 0.
      EXPECT_EQ(model.SetValue(o, 1), -1);
    } else {
      EXPECT_TRUE(model.Value(o).has_value());
    }
  }
  // With quant 0 an integer still moves in whole steps, while a fixed-point option reports 0.0,
  // meaning no step.
  EXPECT_EQ(model.Find("int-quant-0")->step, 1.0);
  EXPECT_EQ(model.Find("fixed-quant-0")->step, 0.0);
  EXPECT_EQ(model.Find("fixed-quant-0")->min, -1.5);
  EXPECT_EQ(model.Find("untitled")->title, QStringLiteral("untitled"));
  // Without name or title the number is shown. Index 9 becomes 10 because option 0 in SANE is the
  // option count.
  EXPECT_EQ(model.Options()[9].title, QStringLiteral("Параметр 10"));
  EXPECT_EQ(dev.sets, 0) << "refused options were written";
}

TEST(ScanOptionModel, ValuesGoThroughInTheirOwnUnits) {
  FakeScanDevice dev;
  dev.Add("fixed", SANE_TYPE_FIXED, 4, Sel).value[0] = SANE_FIX(12.5);
  auto &str = dev.Add("string", SANE_TYPE_STRING, 4, Sel);
  std::memcpy(str.value.data(), "abcd", 4);  // no terminator within its size
  auto &arr = dev.Add("array", SANE_TYPE_INT, 12, Sel);
  // Twelve bytes make three words, so the trailing 0 lies outside the option and must not show up
  // in the list.
  arr.value = {1, 2, 3, 0};
  ScanOptionModel model(dev);
  EXPECT_EQ(model.Value(*model.Find("fixed"))->toDouble(), 12.5);
  EXPECT_EQ(model.Value(*model.Find("string"))->toString(), QStringLiteral("abcd"));
  EXPECT_EQ(model.Value(*model.Find("array"))->toList(), (QVariantList{1.0, 2.0, 3.0}));
  EXPECT_TRUE(model.Find("array")->IsArray());
  EXPECT_FALSE(model.Find("array")->Settable());  // shown, never edited in the dialog

  EXPECT_EQ(model.SetValue(*model.Find("fixed"), -3.25), 0);
  // Fixed-point words carry 16 fraction bits: -3.25 is stored as -212992.
  EXPECT_EQ(dev.options[0].value[0], SANE_FIX(-3.25));
  EXPECT_EQ(model.SetValue(*model.Find("string"), QStringLiteral("длинный текст")), 0);
  // Each of these letters takes two bytes in UTF-8. Of the four bytes one is for the terminator,
  // and the three left hold one whole letter.
  EXPECT_EQ(model.Value(*model.Find("string"))->toString(), QStringLiteral("д"));  // cut whole, with its terminator
}

TEST(ScanRun, ParametersOrDataThatMakeNoPictureAreToldAndGiveNothing) {
  struct Case {
    const char *what;
    int format;  // also numbers SANE does not name
    SANE_Parameters params;
    // Four lines of 4 bytes announce 16 bytes, so 17 is one too many. The unknown frame kind gets
    // exactly 16, which leaves the format as its only fault.
    size_t bytes;
    const char *told;
  } cases[] = {
      {"no lines", SANE_FRAME_GRAY, {SANE_FRAME_GRAY, SANE_TRUE, 4, 4, 0, 8}, 0, "пустом"},
      {"no bytes per line", SANE_FRAME_GRAY, {SANE_FRAME_GRAY, SANE_TRUE, 0, 4, 4, 8}, 0, "пустом"},
      {"more bytes than announced", SANE_FRAME_GRAY, {SANE_FRAME_GRAY, SANE_TRUE, 4, 4, 4, 8}, 17, "больше данных"},
      {"a frame kind SANE does not define", 12, {SANE_FRAME_GRAY, SANE_TRUE, 4, 4, 4, 8}, 16, "неизвестного"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FakeScanDevice dev;
    SANE_Parameters params = c.params;
    // The int is copied over the enum field byte by byte, so that 12, which has no enumerator, can
    // be planted there.
    std::memcpy(&params.format, &c.format, sizeof c.format);
    dev.frames.push_back({params, std::vector<SANE_Byte>(c.bytes, 7)});
    ScanRun run(dev);
    const ScanOutcome out = run.Run();
    EXPECT_EQ(out.kind, ScanOutcome::Failed);
    EXPECT_TRUE(out.image.isNull());
    EXPECT_TRUE(out.message.contains(QString::fromUtf8(c.told))) << out.message.toStdString();
  }
}

}  // namespace
