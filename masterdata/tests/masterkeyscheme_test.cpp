#include "masterdata/masterkeyscheme.h"

#include <gtest/gtest.h>

#include "forms/entryform.h"
#include "masterdata/tests/masknetwork.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

class TSchemeProbe : public forms::TEntryForm {
 public:
  static forms::FormDecl Declaration() {
    using namespace forms::decl;
    return {"TSchemeProbe",
            "Probe",
            0,
            0,
            plat::FormBorder::Dialog,
            {Field(100, "Nr.", forms::pftString, {.maxLength = 18}),
             Field(101, "Text", forms::pftString, {.maxLength = 10}), Button(12, "F2"), Button(13, "F3"),
             Button(14, "F4"), Button(15, "F5"), Button(16, "F6"), Button(17, "F7"), Button(18, "F8"),
             Button(19, "F9")}};
  }
  TSchemeProbe() : TEntryForm(nullptr, Declaration()), scheme(*this) {
    scheme.SetState(MasterMaskState::NumberEntry);
  }
  bool Enabled(int tag) { return dynamic_cast<plat::Control*>(FindTag(tag))->enabled(); }
  MasterMaskKeyScheme scheme;
};

TEST(MasterMaskKeyScheme, StatesEnableTheirControlsAndTheLockFollowsTheRecord) {
  testing::MaskNetwork network({"HELD"});
  TSchemeProbe form;
  auto& s = form.scheme;
  const auto enabled = [&form] {
    std::string e;
    for (int tag : {100, 12, 13, 14, 15, 16, 17, 18, 19}) e += form.Enabled(tag) ? '1' : '0';
    return e;
  };
  EXPECT_EQ(enabled(), "111100010");  // delete (18) stays enabled in both states
  // No number: back to the number field, nothing locked.
  EXPECT_EQ(s.FieldEntered(101, "  "), MasterMaskKeyScheme::Entry::BackToNumber);
  EXPECT_EQ(s.State(), MasterMaskState::NumberEntry);
  // Another station's record: the conflict dialog, given up.
  plat::ModalScript script;
  script.onForm("TNETZ", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  EXPECT_EQ(s.FieldEntered(101, "HELD"), MasterMaskKeyScheme::Entry::BackToNumber);
  EXPECT_EQ(s.State(), MasterMaskState::NumberEntry);
  EXPECT_FALSE(s.Lock().Held());
  // A free record opens, locked; further fields are only remembered.
  EXPECT_EQ(s.FieldEntered(101, " A1 "), MasterMaskKeyScheme::Entry::Opened);
  EXPECT_EQ(enabled(), "000011111");
  EXPECT_TRUE(network.OwnLock("A1"));
  EXPECT_EQ(s.FieldEntered(101, "A1"), MasterMaskKeyScheme::Entry::Remembered);
  EXPECT_EQ(s.LastTag(), 101);
  // Rename moves the lock; ending the edit releases it.
  EXPECT_TRUE(s.MoveLock("A2"));
  EXPECT_FALSE(network.OwnLock("A1"));
  EXPECT_TRUE(network.OwnLock("A2"));
  s.EndEditing();
  EXPECT_FALSE(network.OwnLock("A2"));
  EXPECT_EQ(enabled(), "111100010");
}

}  // namespace
}  // namespace masterdata
