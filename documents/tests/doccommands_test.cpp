/*
 * Runs document commands by their operation numbers and checks the line store, the cursor, the
 * settings and the print options afterwards. Where a command opens a dialog, a ModalScript answers
 * it: a handler registered under the form's class name types into controls and clicks buttons
 * found by tag, with 1 to accept and 2 to cancel. The handler must be registered before the
 * command runs, and the script has to live until the command returns. Two tests take another way
 * in: one builds the presets form itself, the other calls the position dialog directly.
 */
#include "documents/doccommands.h"

#include <gtest/gtest.h>

#include "documents/doccmdservices.h"
#include "documents/docdialogs.h"
#include "documents/presetforms.h"
#include "documents/tests/editor_fixture.h"
#include "forms/widnote.h"
#include "foundation/installation.h"
#include "foundation/shortstr.h"
#include "output/graphicseq.h"
#include "output/printoptions.h"
#include "platform/controls.h"
#include "platform/io/system.h"

namespace documents::testing {
namespace {

class DocCommandTest : public EditorTest {
 protected:
  // DocumentTest::ResetAll names neither the document command state nor the print options, so they
  // are reset here before and after each test. The operations are registered last, on top of the
  // reset state.
  void SetUp() override {
    EditorTest::SetUp();
    ResetDocumentCommandState();
    ResetCommandServices();
    output::ResetPrintOptions();
    RegisterDocumentCommandOperations();
  }
  void TearDown() override {
    ResetDocumentCommandState();
    ResetCommandServices();
    output::ResetPrintOptions();
    EditorTest::TearDown();
  }
  // Runs a jump command answering the dialog with a text.
  static void Jump(int command, const std::string& answer) {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.onForm("TSPRINGEN", [answer](plat::Form& f) {
      plat::ui::typeInto(f, 100, answer);
      plat::ui::clickTag(f, 1);
    });
    RunCommandOperation(command);
  }
  static int TopLine() { return editor().CursorLine - editor().CursorRow + 1; }
  static plat::ComboBox& Combo(plat::Form& f, int tag) {
    return dynamic_cast<plat::ComboBox&>(plat::ui::requireTag(f, tag));
  }
  static plat::CheckBox& CheckBox(plat::Form& f, int tag) {
    return dynamic_cast<plat::CheckBox&>(plat::ui::requireTag(f, tag));
  }
};

TEST_F(DocCommandTest, RuleLinesInEveryStyle) {
  const ShortStr single(1, static_cast<char>(196)), twin(1, static_cast<char>(205));
  // Nine blanks stand in front of each rule, so a full one covers columns 10 to 77. The short
  // styles 2, 3 and 5 add 58 blanks and cover 68 to 77, the columns of the totals.
  struct Case {
    char style;
    ShortStr dash, equals;
  } cases[] = {
      {'0', ShortStr(68, '-'), ShortStr(68, '=')},
      {'1', ShortStr(68, single[0]), ShortStr(68, twin[0])},
      {'2', ShortStr(58, ' ') + ShortStr(10, '-'), ShortStr(58, ' ') + ShortStr(10, '=')},
      {'3', ShortStr(58, ' ') + ShortStr(10, single[0]), ShortStr(58, ' ') + ShortStr(10, twin[0])},
      {'4', output::MakeSingleRuleLine(68), output::MakeDoubleRuleLine(68)},
      {'5', ShortStr(58, ' ') + output::MakeSingleRuleLine(10),
       ShortStr(58, ' ') + output::MakeDoubleRuleLine(10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    ClearAllLines();
    settings().RuleStyle = c.style;
    PlaceCursor(10, 30);
    RunCommandOperation(19);
    RunCommandOperation(20);
    EXPECT_EQ(LineText(10), PadLine(ShortStr(9, ' ') + c.dash));
    EXPECT_EQ(LineText(11), PadLine(ShortStr(9, ' ') + c.equals));
    EXPECT_EQ(LineTypeOf(11), kRuleLine);
    EXPECT_EQ(editor().CursorLine, 12);
    EXPECT_EQ(editor().CursorColumn, 16);
  }
  SetLine(12, kTextLine, "Text");
  RunCommandOperation(19);
  EXPECT_TRUE(ShowedError(kErrLineOccupied));
  EXPECT_EQ(Trimmed(LineText(12)), "Text");
}

TEST_F(DocCommandTest, JumpsMoveOnlyForAnAnswerThatFindsSomething) {
  SetPosition(30, "1.01", 1, "a", 1);
  SetPosition(40, "1.02", 1, "b", 1);
  SetPosition(45, "1.02", 1, "c", 1, kAltShortPosition);
  SetLine(50, kTitleHead, "");
  SetLine(60, kLosHead, "");
  SetLine(70, kTitleHead, "");
  SetLine(80, kTextLine, "Ende");
  PlaceCursor(5, 16);
  for (const char* bad : {"abc", "0", "-3", "", "1.5"}) {
    Jump(141, bad);
    EXPECT_EQ(editor().CursorLine, 5) << bad;
  }
  // Blanks around the number are ignored, and the line found becomes the top row.
  Jump(141, " 100 ");
  EXPECT_EQ(editor().CursorLine, 100);
  EXPECT_EQ(editor().CursorRow, 1);
  Jump(141, "5000");  // clamped so that a full screen stays visible
  EXPECT_EQ(TopLine(), 200 - editor().ScreenRows);
  Jump(142, "1,02");
  EXPECT_EQ(editor().CursorLine, 40);
  Jump(142, "9.99");
  EXPECT_EQ(editor().CursorLine, 40);
  Jump(144, "1");
  EXPECT_EQ(editor().CursorLine, 60);
  // There are two title heads, so a third is not found: the cursor stays and nothing is marked.
  Jump(143, "3");
  EXPECT_EQ(editor().CursorLine, 60);
  EXPECT_EQ(markState().count, 0);
  Jump(143, "#1");
  EXPECT_EQ(editor().CursorLine, 50);
  ASSERT_EQ(markState().count, 1);
  EXPECT_EQ(markState().marks[0].startLine, 50);
  EXPECT_EQ(markState().marks[0].endLine, 59);
  Jump(143, "#2");
  EXPECT_EQ(markState().marks[0].endLine, 80);  // the last used line
}

TEST_F(DocCommandTest, TheExclusiveCorrectionOverwritesAnyColumn) {
  SetPosition(20, "1.01", 2, "Kabel", 10);
  const ShortStr before = LineText(20);
  PlaceCursor(20, 0);
  RunCommandOperation(1211);
  // X goes to column 1 and the code 1 to column 2, which leaves the cursor in 3. Right takes it to
  // 4 and the two backspaces to 2, so Y replaces the code 1 and nothing of it is left in the line.
  Type("X\x01");
  Key(Ext(kRight));
  Key(8);
  Key(8);
  Type("Y");
  for (int k = 0; k < 90; ++k) Key(Ext(kRight));  // the cursor stays in column 80
  // Both letters land in column 80 because the cursor stays there, so W replaces Z.
  Type("ZW");
  Key(13);
  EXPECT_FALSE(ExclusiveLineCorrectionActive());
  ShortStr expected = before;
  expected[0] = 'X';
  expected[1] = 'Y';
  expected[79] = 'W';
  EXPECT_EQ(LineText(20), expected);
  EXPECT_EQ(LineTypeOf(20), kShortPosition);
  EXPECT_EQ(editor().CursorColumn, 16);

  RunCommandOperation(1212);
  EXPECT_EQ(editor().RightMargin, 76);
  EXPECT_TRUE(editor().WideText);
  RunCommandOperation(1213);
  EXPECT_EQ(editor().RightMargin, 59);
  EXPECT_FALSE(editor().WideText);
}

TEST_F(DocCommandTest, LettersStepTheNumberingAndFlipOptions) {
  EXPECT_EQ(NumberingMode(), 0);
  // The mode runs 0, 1, 2 and back to 0; 1271 and 1281 step it alike.
  RunCommandOperation(1271);
  EXPECT_EQ(NumberingMode(), 1);
  EXPECT_EQ(lineStore().NumberingModeFlag, 1);
  RunCommandOperation(1281);
  EXPECT_EQ(NumberingMode(), 2);
  RunCommandOperation(1271);
  EXPECT_EQ(NumberingMode(), 0);
  EXPECT_EQ(lineStore().NumberingModeFlag, 0);

  // Seven characters go in and nine come out: the flags at 2, 7, 8 and 9 are set, and the string
  // grows to reach them. 1287 then switches position 2 off again.
  foundation::config().optionFlags = "0000000";
  for (int command : {1277, 1274, 1282, 1286}) RunCommandOperation(command);
  EXPECT_EQ(foundation::config().optionFlags, "010000111");
  RunCommandOperation(1287);
  RunCommandOperation(1288);  // "l" does nothing
  EXPECT_EQ(foundation::config().optionFlags, "000000111");

  foundation::config().optionFlags = "000000000";
  ToggleDocumentSetting('c');
  ToggleDocumentSetting('q');
  // Position 36 lies far behind the nine flags, so the gap from 10 to 35 is filled with 26 zeros.
  RunSpecialFunctionOperation(15);
  EXPECT_EQ(foundation::config().optionFlags,
            "000110000" + std::string(26, '0') + "1");  // positions 4, 5 and 36
}

TEST_F(DocCommandTest, TodaysDateGoesIntoTheDateField) {
  headerFields()[kDateField] = {3, 60};
  // 6 + 53 = 59 characters put the date's place at column 60, where the field starts.
  SetLine(3, kTextLine, "Datum:" + ShortStr(53, ' ') + "xx.xx.xxxx|");
  const plat::LocalTime now = plat::LocalNow();
  char expected[16];
  // The short form has to run first: its eight characters leave the xx behind the year standing.
  // The four-digit form then covers ten columns, and the bar in column 70 shows that neither goes
  // further.
  for (bool fourDigits : {false, true}) {
    settings().fourDigitYear = fourDigits;
    RunCommandOperation(1275);
    if (fourDigits)
      std::snprintf(expected, sizeof expected, "%02d.%02d.%04d|", now.day, now.month, now.year);
    else
      std::snprintf(expected, sizeof expected, "%02d.%02d.%02dxx|", now.day, now.month, now.year % 100);
    EXPECT_EQ(Columns(3, 60, 70), expected);
    EXPECT_EQ(Columns(3, 1, 6), "Datum:");
  }
}

TEST_F(DocCommandTest, TheTimeFactorChangesOnlyOnSave) {
  settings().TimeFactor = 1;
  // The cancelled run comes first, so the value checked after the loop is the one taken over with
  // button 1.
  for (int button : {2, 1}) {
    plat::ModalScript script;
    script.onForm("TZEITFAKTOR", [button](plat::Form& f) {
      plat::ui::typeInto(f, 100, "1.250");
      plat::ui::clickTag(f, button);
    });
    RunCommandOperation(1294);
  }
  EXPECT_DOUBLE_EQ(static_cast<double>(settings().TimeFactor), 1.25);
}

TEST_F(DocCommandTest, PrintParametersTakeEverythingOverOnlyOnOk) {
  auto& o = output::printOptions();
  // Box 102 starts checked because of this, and 103 starts empty. The accepted run clicks both and
  // so swaps the two options.
  o.WithoutUnitPrice = true;
  foundation::config().currency.other4 = "EURO";
  // Box 108 is visible in metal mode 1 and hidden in 0. The loop ends with 1, which leaves the box
  // there for the accepted run below.
  for (int metalMode : {0, 1}) {
    foundation::config().options.metalMode = metalMode;
    plat::ModalScript script;
    script.onForm("TUD", [metalMode](plat::Form& f) {
      EXPECT_EQ(plat::ui::requireTag(f, 108).visible(), metalMode == 1);
      EXPECT_EQ(CheckBox(f, 107).text(), "Ausdruck in &Fremdw\xE4hrung EURO");
      EXPECT_TRUE(CheckBox(f, 102).checked());
      EXPECT_FALSE(CheckBox(f, 103).checked());
      plat::ui::typeInto(f, 101, "3");
      plat::ui::typeInto(f, 109, "2");
      plat::ui::clickTag(f, 102);
      plat::ui::clickTag(f, 2);  // cancelled: nothing changes
    });
    RunCommandOperation(1273);
    EXPECT_EQ(o.Copies, 1);
    EXPECT_EQ(o.FromPage, 1);
    EXPECT_FALSE(o.WithoutQuantity);
  }
  plat::ModalScript script;
  script.onForm("TUD", [](plat::Form& f) {
    plat::ui::typeInto(f, 101, "3");
    plat::ui::typeInto(f, 110, "12");
    plat::ui::clickTag(f, 102);
    plat::ui::clickTag(f, 103);
    plat::ui::clickTag(f, 108);
    plat::ui::clickTag(f, 1);
  });
  RunCommandOperation(1283);
  EXPECT_EQ(o.Copies, 3);
  EXPECT_EQ(o.ToPage, 12);
  EXPECT_TRUE(o.WithoutQuantity);
  EXPECT_FALSE(o.WithoutUnitPrice);
  EXPECT_TRUE(o.CopperSplit);
}

TEST_F(DocCommandTest, PresetsRoundTripAndTheExternalPath) {
  foundation::InstallationBuilder install(dir_.path() + "inst");
  ASSERT_TRUE(install.build()) << install.error();
  const std::string oldProgramDirectory = plat::ProgramDirectory();
  // The program directory outlives the test, so the old one is kept and put back at the end. It
  // has to point to the new installation before LoadPathConfig runs, and the external path is set
  // after that.
  plat::SetProgramDirectory(install.root() + "/");
  foundation::LoadPathConfig();
  auto& paths = foundation::config().pathTable;
  const ShortStr quotes = paths[3];
  paths[9] = "/mnt/extern/";
  settings().ArticleLabourMode = 1;

  auto runPresets = [](std::function<void(plat::Form&)> handler) {
    plat::ModalScript script;
    script.onForm("TFQovUmschalt", std::move(handler));
    RunCommandOperation(128);
  };
  runPresets([](plat::Form& f) {
    EXPECT_EQ(Combo(f, 106).items()[1], "Externer Pfad (/mnt/extern/)");
    EXPECT_EQ(Combo(f, 202).itemIndex(), 1);
    Combo(f, 101).setItemIndex(2);
    plat::ui::clickTag(f, 2);
  });
  EXPECT_EQ(NumberingMode(), 0);
  runPresets([](plat::Form& f) {
    Combo(f, 101).setItemIndex(2);
    Combo(f, 103).setItemIndex(1);
    Combo(f, 106).setItemIndex(1);
    Combo(f, 202).setItemIndex(2);
    plat::ui::clickTag(f, 201);
    plat::ui::clickTag(f, 1);
  });
  EXPECT_EQ(NumberingMode(), 2);
  EXPECT_TRUE(settings().ReturnKeyNextLine);
  EXPECT_TRUE(settings().windowsDialogs);
  EXPECT_EQ(settings().ArticleLabourMode, 2);
  EXPECT_EQ(paths[3], "/mnt/extern/");
  // The form opens with the values taken over last time, and entry 0 of box 106 brings the
  // configured path back.
  runPresets([](plat::Form& f) {
    EXPECT_EQ(Combo(f, 101).itemIndex(), 2);
    EXPECT_TRUE(CheckBox(f, 201).checked());
    Combo(f, 106).setItemIndex(0);
    plat::ui::clickTag(f, 1);
  });
  EXPECT_EQ(paths[3], quotes);  // back from konf.dat
  plat::SetProgramDirectory(oldProgramDirectory);
}

// The presets stand on the notebook's two pages, each label beside its
// field, the buttons below the notebook.
TEST_F(DocCommandTest, ThePresetsStandOnTwoNotebookPages) {
  PresetValues values = CurrentPresetValues();
  TFQovUmschalt form(nullptr, values);
  form.show();
  plat::ui::pump();
  auto* notebook = dynamic_cast<forms::TWidNotebook*>(form.findComponent("Notebook1"));
  ASSERT_NE(notebook, nullptr);
  ASSERT_EQ(notebook->PageCount(), 2);
  EXPECT_EQ(notebook->Page(0)->Caption(), "&Allgemein");
  EXPECT_EQ(notebook->Page(1)->Caption(), "&Speziell");
  const auto control = [&form](const char* name) {
    auto* c = dynamic_cast<plat::Control*>(form.findComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  };
  for (const char* name : {"Feld101", "Feld102", "Feld103", "Feld104", "Feld105", "Feld106"}) {
    plat::Control* field = control(name);
    EXPECT_EQ(field->parent(), notebook->Page(0)) << name;
    EXPECT_LE(field->top() + field->height(), notebook->Page(0)->height()) << name;
  }
  EXPECT_EQ(control("Feld201")->parent(), notebook->Page(1));
  EXPECT_EQ(control("Feld202")->parent(), notebook->Page(1));
  plat::Control* label = control("Label6");
  EXPECT_EQ(label->text(), "&Laufwerk");
  EXPECT_EQ(label->parent(), notebook->Page(0));
  // Label and field need not share the exact top edge; up to 4 pixels apart counts as the same
  // row.
  EXPECT_LE(std::abs(label->top() - control("Feld106")->top()), 4) << "beside its field";
  plat::Control* ok = dynamic_cast<plat::Control*>(form.FindTag(1));
  EXPECT_GT(ok->top(), notebook->top() + notebook->height());
  EXPECT_LE(ok->top() + ok->height(), form.clientHeight());
}

TEST_F(DocCommandTest, ThePositionWriterDialogFillsTheNumberFromTheMasterData) {
  std::vector<std::pair<bool, int>> picks;
  std::vector<std::string> files;
  auto& svc = commandServices();
  svc.openMasterFiles = [&](bool serviceMode) { files.push_back(serviceMode ? "open L" : "open A"); };
  svc.closeMasterFiles = [&] { files.push_back("close"); };
  svc.pickMasterNumber = [&](bool serviceMode, MasterPick how, ShortStr& number) {
    picks.emplace_back(serviceMode, static_cast<int>(how));
    number = "N" + std::to_string(static_cast<int>(how));
    return how != MasterPick::ByContents;
  };
  foundation::ShortString<18> number;
  number.assign("alt");
  bool alternative = false;
  {
    plat::ModalScript script;
    script.onForm("TFPositionSchreiben", [](plat::Form& f) {
      EXPECT_EQ(f.caption(), "Artikel aus Stammdaten zuordnen");
      // The picks deliver N12, N13, N14 and N15 in turn. The last one, ByContents, reports false,
      // so its number is discarded and N14 stays.
      for (int tag : {12, 13, 14, 15}) plat::ui::clickTag(f, tag);
      plat::ui::clickTag(f, 102);
      plat::ui::clickTag(f, 1);
    });
    EXPECT_TRUE(RunPositionWriteDialog(false, number, alternative, true));
  }
  EXPECT_EQ(number.str(), "N14");
  EXPECT_TRUE(alternative);
  EXPECT_EQ(picks, (std::vector<std::pair<bool, int>>{{false, 12}, {false, 13}, {false, 14}, {false, 15}}));
  // Four picks share one opening of the master files, with one close to match it.
  EXPECT_EQ(files, (std::vector<std::string>{"open A", "close"}));
  {
    plat::ModalScript script;
    script.onForm("TFPositionSchreiben", [](plat::Form& f) {
      EXPECT_EQ(f.caption(), "Leistung aus Stammdaten zuordnen");
      // The pick offers N12, but the cancel keeps it from the caller, whose number is still N14.
      plat::ui::clickTag(f, 12);
      plat::ui::clickTag(f, 2);
    });
    EXPECT_FALSE(RunPositionWriteDialog(true, number, alternative, true));
  }
  EXPECT_EQ(number.str(), "N14");
}

}  // namespace
}  // namespace documents::testing
