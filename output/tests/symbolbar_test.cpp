// The symbol bar: its file, the buttons it gives and the damaged files.
#include "output/symbolbar.h"

#include <gtest/gtest.h>

#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/form.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"

namespace output {
namespace {

// Only the identifier is required. The defaults leave an entry with no hint, function, name or
// macro, so each test names just the fields it checks.
tinfo2 Entry(uint16_t id, const ShortStr& hint = "", uint16_t function = 0, const ShortStr& name = "",
             const ShortStr& macro = "") {
  tinfo2 e;
  e.identifier = id;
  e.hintText = hint;
  e.specialFunction = function;
  e.specialFunctionName = name;
  e.macroText = macro;
  return e;
}

class SymbolBarTest : public ::testing::Test {
 protected:
  // The bar reads qov.sym through the global path table, so the configuration is reset first and
  // its network user directory then points at the temporary directory that Write() fills.
  void SetUp() override {
    foundation::ResetConfig();
    foundation::config().pathTable[foundation::kNetworkUserDirectory] = dir.path();
    panel.setParent(&form);
    panel.setBounds(0, 0, 600, 29);
  }
  // TearDown runs before the members are destroyed, so the global bar is freed while the panel it
  // was built on still exists.
  void TearDown() override {
    FreeSymbolBar();
    foundation::ResetConfig();
  }
  void Write(const std::string& bytes) { plat::testkit::WriteFileBytes(dir / "qov.sym", bytes); }
  std::vector<int> Lefts() const {
    std::vector<int> lefts;
    for (const auto& b : SymbolBar()->buttons) lefts.push_back(b->left());
    return lefts;
  }
  std::string Glyph() const { return plat::WriteBmpMemory(plat::Image(16, 15, plat::clBlue)); }

  plat::testkit::TempDir dir;
  // The form is declared before the panel that takes its address, so it is built first and
  // destroyed last.
  plat::Form form{nullptr};
  plat::Panel panel{&form};
  plat::ModalScript boxes{plat::ModalScript::OtherMessages::Answer};
};

TEST_F(SymbolBarTest, ButtonsStandTwentyFourApartAndGapsWidenByEight) {
  // Entry 9999 is a gap: it counts among the four entries but gives no button. The first button
  // stands at 5, the next at 5 + 24 + 8 = 37 and the last at 37 + 24 = 61.
  Write(EncodeSymbolBarFile({Entry(11, "Speichern"), Entry(9999), Entry(9997, "", 50, "Ansicht \x81"),
                             Entry(9998, "", 0, "", "#&&")},
                            {Glyph(), "", Glyph(), ""}));
  std::vector<std::pair<int, int>> clicked;
  BuildSymbolBar(1, panel, [&](tmyspeedbutton& b) {
    clicked.emplace_back(b.entry->identifier, b.entry->specialFunction);
  });
  ASSERT_EQ(SymbolBar()->count, 4);
  EXPECT_EQ(Lefts(), (std::vector<int>{5, 37, 61}));
  const auto& buttons = SymbolBar()->buttons;
  EXPECT_EQ(buttons[0]->hint(), "Speichern");
  // The name is stored in code page 437, where u umlaut is 0x81, and the hint shows it as 0xFC.
  EXPECT_EQ(buttons[1]->hint(), "Sonderfunktion: Ansicht \xFC");
  EXPECT_EQ(buttons[2]->hint(), "Macro: #&&");
  EXPECT_EQ(buttons[0]->glyph().width(), 16);
  EXPECT_TRUE(buttons[2]->glyph().empty());
  EXPECT_EQ(panel.height(), 29);
  buttons[1]->click();
  EXPECT_EQ(clicked, (std::vector<std::pair<int, int>>{{9997, 50}}));
  EXPECT_TRUE(boxes.messages().empty());
}

TEST_F(SymbolBarTest, MissingOrEmptyFileHidesTheBarWithoutANotice) {
  BuildSymbolBar(1, panel, {});
  EXPECT_EQ(panel.height(), 0);
  // The height is set again so that the second check sees this build hide the panel, not what the
  // first one left.
  panel.setHeight(29);
  Write(std::string(1, '\0'));
  BuildSymbolBar(1, panel, {});
  EXPECT_EQ(panel.height(), 0);
  EXPECT_TRUE(boxes.messages().empty());
}

TEST_F(SymbolBarTest, DamagedFilesKeepTheEntriesBeforeTheDamageWithOneNotice) {
  const std::string good = EncodeSymbolBarFile({Entry(11, "Speichern"), Entry(12, "Lesen")}, {Glyph(), ""});
  struct Case {
    std::string bytes;
    int entries;
    std::string notice;
  };
  std::string longLength = EncodeSymbolBarFile({Entry(11, "Speichern"), Entry(12, "Lesen")}, {});
  // Without pictures each entry takes just its fixed size. One count byte, the whole first entry
  // and the two identifier bytes of the second lead to this hint length.
  longLength[1 + kSymbolEntryFixedSize + 2] = static_cast<char>(200);  // hint length byte of entry 2
  std::string pastEnd = good;
  pastEnd[1 + 2 + 81 + 41 + 2 + 41] = static_cast<char>(0xF0);  // picture length of entry 1
  const std::string badPicture = EncodeSymbolBarFile({Entry(11), Entry(12)}, {"BMkaputt", Glyph()});
  const Case cases[] = {
      {good.substr(0, good.size() - 3), 1,
       "besch\xC3\xA4"
       "digt"},
      {pastEnd, 0,
       "besch\xC3\xA4"
       "digt"},
      {longLength, 2,
       "besch\xC3\xA4"
       "digt"},
      {badPicture, 2, "nicht lesbar"},
  };
  // One notice is expected per file, so the messages are cleared before each build.
  for (const auto& c : cases) {
    boxes.clearMessages();
    Write(c.bytes);
    BuildSymbolBar(1, panel, {});
    ASSERT_EQ(SymbolBar()->count, c.entries);
    ASSERT_EQ(boxes.messages().size(), 1u);
    EXPECT_NE(boxes.lastMessage().text.find(c.notice), std::string::npos) << boxes.lastMessage().text;
    EXPECT_NE(boxes.lastMessage().text.find("qov.sym"), std::string::npos);
  }
  // These two checks read the bar left by the last case, the bad picture, so that case must stay
  // last in the table.
  EXPECT_EQ(SymbolBar()->entries[1]->bitmap.width(), 16) << "a bad picture spoils only its own button";
  EXPECT_TRUE(SymbolBar()->entries[0]->bitmap.empty());
  Write(longLength);
  BuildSymbolBar(1, panel, {});
  // The claimed length of 200 is cut to the 80 characters the hint field holds, and the entry
  // stays.
  EXPECT_EQ(SymbolBar()->entries[1]->hintText.size(), 80u);
}

TEST_F(SymbolBarTest, AtMostOneHundredEntries) {
  std::vector<tinfo2> entries(120, Entry(11, "x"));
  Write(EncodeSymbolBarFile(entries, {}));
  BuildSymbolBar(1, panel, {});
  EXPECT_EQ(SymbolBar()->count, kMaxSymbolEntries);
  EXPECT_EQ(SymbolBar()->buttons.size(), 100u);
  FreeSymbolBar();
  EXPECT_EQ(SymbolBar(), nullptr);
}

}  // namespace
}  // namespace output
