// A damaged key entry of the demo's bills of materials, serial lines,
// contents and store, met where the user looks the item up: the look-up
// tells the damage at once ("Datenbankfehler: 10010"), shows nothing of the
// record the entry names, and nothing saved afterwards writes over it.

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <type_traits>

#include "forms/entryform.h"
#include "foundation/helpers.h"
#include "masterdata/addressfile.h"
#include "masterdata/addressmask.h"
#include "masterdata/articlefile.h"
#include "masterdata/articlemask.h"
#include "masterdata/bomfile.h"
#include "masterdata/browserform.h"
#include "masterdata/contentsfile.h"
#include "masterdata/serialfile.h"
#include "masterdata/serialmask.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/keydamage.h"
#include "masterdata/tests/knownkinds.h"
#include "platform/application.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::ShortStr;
using testing::Entry;

constexpr auto kAnswerEveryBox = plat::ModalScript::OtherMessages::Answer;

class DamagedLookUpsTest : public testing::DemoMasterFileTest {
 protected:
  // Every file of the master directory, to put back between the cases.
  std::map<std::filesystem::path, std::string> Files() const {
    std::map<std::filesystem::path, std::string> files;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir_.path()))
      if (f.is_regular_file()) files[f.path()] = plat::testkit::ReadFileBytes(f.path());
    return files;
  }
  void PutBack(const std::map<std::filesystem::path, std::string>& files) const {
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir_.path()))
      if (f.is_regular_file() && !files.contains(f.path())) std::filesystem::remove(f.path());
    for (const auto& [path, bytes] : files) plat::testkit::WriteFileBytes(path, bytes);
  }
};

void Keys(plat::Form& f, std::initializer_list<uint16_t> keys) {
  static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
  plat::ui::pump();
  for (uint16_t k : keys) plat::ui::key(k);
}

// Answers the modal windows as they come, as the user does: a look-up that
// meets damage opens fewer of them than a sound one.
class AnswerWindows {
 public:
  explicit AnswerWindows(std::function<void(plat::Form&)> answer)
      : before_(plat::setModalHook(std::move(answer))) {}
  ~AnswerWindows() { plat::setModalHook(std::move(before_)); }
  AnswerWindows(const AnswerWindows&) = delete;
  AnswerWindows& operator=(const AnswerWindows&) = delete;

 private:
  plat::ModalHook before_;
};

// The window closed as by its close box; a question whether to drop an
// edit is answered Yes.
void CloseWindow(plat::Form& f) {
  f.close(plat::ModalResult::Cancel);
}

// A master kind whose items the user looks up by a key of its own set.
struct LookUpKind {
  const char* what;
  ShortStr (*setName)();
  int recordLength;
  // The item a key 1 entry belongs to, as the user names it.
  std::string (*itemOf)(const ShortStr& key);
  // A text of the item a record belongs to that its look-up shows.
  std::string (*textOf)(const std::string& record);
  // Looks the item up as the user does; what the look-up shows.
  std::string (*lookUp)(const std::string& item);
};

template <typename Record>
Record RecordOf(const std::string& bytes) {
  Record r;
  std::memcpy(static_cast<void*>(&r), bytes.data(), std::min(bytes.size(), sizeof r));
  return r;
}

// A number typed into the article mask, which is closed once the look-up
// showed the text it found.
std::string TypedIntoTheArticleMask(const std::string& number) {
  std::string shown;
  AnswerWindows answer([&](plat::Form& f) {
    plat::ui::typeInto(f, 100, number);
    plat::ui::focusTag(f, 102);
    shown = dynamic_cast<forms::TEntryForm&>(f).FieldByTag(102)->GetFieldText();
    CloseWindow(f);
  });
  ShowArticleMask(nullptr, false);
  ReleaseArticleFile();
  return shown;
}

const LookUpKind kLookUpKinds[] = {
    {"bills of materials", BomSetName, kBomRecordLength, [](const ShortStr& key) { return std::string(key); },
     [](const std::string& record) { return RecordOf<BomRecord>(record).text.str(); },
     // Typed into the article mask as "s-" and the bill's number.
     [](const std::string& item) { return TypedIntoTheArticleMask("s-" + item); }},
    {"serial lines", CustomerSerialSetName, kSerialRecordLength,
     [](const ShortStr& key) {
       return std::string(foundation::TrimBlanks(key.substr(0, kSerialCustomerKeyWidth)));
     },
     [](const std::string& record) {
       const auto r = RecordOf<CustomerSerialRecord>(record);
       return r.number.str() + " " + r.text.str();
     },
     [](const std::string& item) {
       // The customer's key typed on the address side, then onto the table;
       // Escape saves the lines and returns, Escape closes.
       std::string shown;
       EXPECT_TRUE(OpenAddressFile());
       EXPECT_TRUE(OpenCustomerSerialTables());
       AnswerWindows answer([&](plat::Form& f) {
         plat::ui::typeInto(f, 101, item);
         dynamic_cast<TSERIENMASKE&>(f).Tabelle().setFocus();
         plat::ui::pump();
         for (const auto& line : customerSerialTables().lines) shown += line.number + " " + line.text + "|";
         plat::ui::key(plat::VK_ESCAPE);
         plat::ui::key(plat::VK_ESCAPE);
       });
       ShowSerialNumbersMask(nullptr, false, true);
       CloseCustomerSerialTables();
       CloseAddressFile();
       return shown;
     }},
    {"contents", ContentsSetName, kContentsRecordLength, [](const ShortStr& key) { return std::string(key); },
     [](const std::string& record) { return RecordOf<ContentsRecord>(record).title.str(); },
     [](const std::string&) {
       // The entry chosen in the directory by Return (it is the first); the
       // level it opens is left by Escape, as is a list that refuses the
       // choice.
       std::string shown;
       AnswerWindows answer([&](plat::Form& f) {
         const bool top = shown.empty();
         shown += static_cast<TBrowser&>(f).Crt().Line(1).text + "|";
         Keys(f, {top ? plat::VK_RETURN : plat::VK_ESCAPE});
         if (f.visible()) Keys(f, {plat::VK_ESCAPE});
       });
       ShowContentsDirectory();
       return shown;
     }},
    {"store", StoreSetName, kStoreRecordLength, [](const ShortStr& key) { return std::string(key); },
     [](const std::string& record) { return RecordOf<InfoStoreRecord>(record).number.str(); },
     [](const std::string& item) {
       // The customer's key typed into the address mask; F9 lists what is
       // filed for it, Escape leaves the list.
       std::string shown;
       AnswerWindows answer([&](plat::Form& f) {
         if (auto* list = dynamic_cast<TBrowser*>(&f)) {
           shown += list->Crt().Line(1).text + "|";
           Keys(f, {plat::VK_ESCAPE});
           return;
         }
         plat::ui::typeInto(f, 100, item);
         plat::ui::focusTag(f, 102);
         plat::ui::key(plat::VK_F9);
         CloseWindow(f);
       });
       ShowAddressMask(false);
       return shown;
     }},
};

// What the program shows of a look-up: its message boxes and the error an
// event handler ends with, which the window system's boundary shows.
struct Shown {
  std::string told, shown;
};
Shown Observe(const std::function<std::string()>& lookUp) {
  Shown seen;
  const plat::ExceptionHook before =
      plat::setExceptionHook([&seen](const std::string& what) { seen.told += what + "\n"; });
  {
    plat::ModalScript boxes(kAnswerEveryBox);
    try {
      seen.shown = lookUp();
    } catch (const std::exception& e) {
      // Run by a menu command, the look-up ends at the command's boundary.
      plat::Application::instance().handleException(e);
    }
    for (const auto& m : boxes.messages()) seen.told += m.text + "\n";
  }
  plat::setExceptionHook(before);
  return seen;
}
Shown LookUp(const LookUpKind& kind, const std::string& item) {
  return Observe([&] { return kind.lookUp(item); });
}

// The first entry of key 1 and the first after it of another item.
std::pair<Entry, Entry> EntriesOfTwoItems(const LookUpKind& kind) {
  std::pair<Entry, Entry> entries;
  foundation::isamSettings().checkAfterUncleanEnd = false;
  foundation::IsamFileBlock* fb = foundation::isam::OpenSet(kind.setName());
  EXPECT_NE(fb, nullptr) << kind.what << " " << foundation::IsamError();
  if (!fb) return entries;
  testing::ForEachKey(fb, 1, [&](IsamRef ref, const ShortStr& key) {
    if (entries.first.ref == 0) {
      entries.first = {1, key, ref};
    } else if (entries.second.ref == 0 && kind.itemOf(key) != kind.itemOf(entries.first.key)) {
      entries.second = {1, key, ref};
    }
  });
  foundation::isam::CloseSet(fb);
  return entries;
}

enum class Damage { Other, Deleted, Beyond };

TEST_F(DamagedLookUpsTest, ALookUpMeetingADamagedEntryTellsItShowsNoOtherItemAndWritesOverNothing) {
  const auto sound = Files();
  for (const LookUpKind& kind : kLookUpKinds) {
    for (const Damage damage : {Damage::Other, Damage::Deleted, Damage::Beyond}) {
      SCOPED_TRACE(std::string(kind.what) + (damage == Damage::Other ? ": an entry naming another item"
                                             : damage == Damage::Deleted
                                                 ? ": an entry naming a deleted slot"
                                                 : ": an entry naming a slot beyond"));
      CloseMasterFiles();
      PutBack(sound);
      const ShortStr name = kind.setName();
      const auto [first, other] = EntriesOfTwoItems(kind);
      ASSERT_NE(other.ref, 0);
      const std::string otherBytes = testing::SlotBytes(name, kind.recordLength, other.ref);
      const std::string otherText = foundation::TrimBlanks(kind.textOf(otherBytes));
      const std::string firstText =
          foundation::TrimBlanks(kind.textOf(testing::SlotBytes(name, kind.recordLength, first.ref)));
      ASSERT_FALSE(otherText.empty());
      ASSERT_FALSE(firstText.empty());
      if (damage == Damage::Other) testing::PointEntry(name, first, other.ref);
      if (damage == Damage::Deleted) testing::DeleteRecordOnly(name, first.ref);
      if (damage == Damage::Beyond) testing::PointEntry(name, first, testing::SlotsOf(name) + 50);

      const Shown seen = LookUp(kind, kind.itemOf(first.key));
      EXPECT_NE(seen.told.find("Datenbankfehler: 10010"), std::string::npos) << seen.told;
      EXPECT_EQ(seen.shown.find(otherText), std::string::npos) << seen.shown;
      EXPECT_EQ(testing::SlotBytes(name, kind.recordLength, other.ref), otherBytes);
      if (damage == Damage::Deleted) continue;
      // The next look-up (the files closed as the last one left them) offers
      // the repair, which brings the item back.
      const Shown next = LookUp(kind, kind.itemOf(first.key));
      EXPECT_EQ(next.told.find("Datenbankfehler"), std::string::npos) << next.told;
      EXPECT_NE(next.shown.find(firstText), std::string::npos) << next.shown;
      CloseMasterFiles();
    }
  }
  CloseMasterFiles();
  PutBack(sound);
}

bool OpenAddresses() {
  return OpenAddressFile();
}
template <typename Open>
ShortStr Picked(void (*pick)(plat::Component*, int, ShortStr&), int kind, Open open) {
  if constexpr (std::is_same_v<decltype(open()), bool>) {
    EXPECT_TRUE(open());
  } else {
    open();
  }
  ShortStr picked;
  pick(nullptr, kind, picked);
  return picked;
}

// The price a customer's lines give an item, asked for a document's
// positions: a damaged entry is told, never taken for the customer's price.
TEST_F(DamagedLookUpsTest, ACustomerPriceLookUpMeetingADamagedEntryTellsIt) {
  const LookUpKind& serial = kLookUpKinds[1];
  ASSERT_EQ(serial.setName, CustomerSerialSetName);
  const auto [first, other] = EntriesOfTwoItems(serial);
  ASSERT_NE(other.ref, 0);
  const auto line = RecordOf<CustomerSerialRecord>(
      testing::SlotBytes(CustomerSerialSetName(), kSerialRecordLength, other.ref));
  testing::PointEntry(CustomerSerialSetName(), first, other.ref);
  ASSERT_TRUE(OpenCustomerSerialFile());
  foundation::Real48 price;
  try {
    const bool found = LookUpCustomerPrices(serial.itemOf(first.key), line.kind, line.number.str(), price);
    ADD_FAILURE() << "not told; found: " << found << ", price " << static_cast<double>(price.value());
  } catch (const foundation::EIsam& e) {
    EXPECT_NE(std::string(e.what()).find("Datenbankfehler: 10010"), std::string::npos) << e.what();
  }
  CloseCustomerSerialFile();
}

// A pick list over a key of a master set, run as the user does: what it
// hands back when its first line is chosen.
struct PickList {
  const char* what;
  ShortStr (*setName)();
  int keyNr;
  ShortStr (*pick)();
};

const PickList kPickLists[] = {
    {"articles by number", ArticleSetName, 1, [] { return Picked(PickArticleFromList, 1, OpenArticleFile); }},
    {"articles by search key", ArticleSetName, 2,
     [] { return Picked(PickArticleFromList, 2, OpenArticleFile); }},
    {"services by number", ServiceSetName, 1, [] { return Picked(ShowServiceList, 1, OpenServiceFile); }},
    {"services by search key", ServiceSetName, 2, [] { return Picked(ShowServiceList, 2, OpenServiceFile); }},
    {"addresses by key", AddressSetName, 1, [] { return Picked(PickAddressKey, 1, OpenAddresses); }},
    {"addresses by customer number", AddressSetName, 2,
     [] { return Picked(PickAddressKey, 2, OpenAddresses); }},
    {"addresses by postcode", AddressSetName, 3, [] { return Picked(PickAddressKey, 3, OpenAddresses); }},
};

// The first entry of a key and the next one of another key text (of equal
// texts, an entry naming the other's record gives its key).
std::pair<Entry, Entry> FirstTwoEntries(const ShortStr& name, int keyNr) {
  std::pair<Entry, Entry> entries;
  foundation::isamSettings().checkAfterUncleanEnd = false;
  foundation::IsamFileBlock* fb = foundation::isam::OpenSet(name);
  EXPECT_NE(fb, nullptr) << name << " " << foundation::IsamError();
  if (!fb) return entries;
  testing::ForEachKey(fb, keyNr, [&](IsamRef ref, const ShortStr& key) {
    if (entries.first.ref == 0) {
      entries.first = {keyNr, key, ref};
    } else if (entries.second.ref == 0 && key != entries.first.key) {
      entries.second = {keyNr, key, ref};
    }
  });
  foundation::isam::CloseSet(fb);
  return entries;
}

// The list's first two lines as shown, then Return on the first and Escape:
// a list whose choice is refused goes on until the user leaves it.
struct ListSeen {
  std::string first, second;
  ShortStr picked;
};
ListSeen RunPickList(const PickList& list) {
  ListSeen seen;
  AnswerWindows answer([&](plat::Form& f) {
    auto& browser = static_cast<TBrowser&>(f);
    seen.first = browser.Crt().Line(1).text;
    seen.second = browser.Crt().Line(2).text;
    Keys(f, {plat::VK_RETURN});
    if (browser.visible()) Keys(f, {plat::VK_ESCAPE});
  });
  seen.picked = list.pick();
  return seen;
}

// Damaged to name another record or a deleted slot, the entry's line shows
// nothing of a record: the list tells the damage when it opens, refuses to
// hand the slot on when the line is chosen.
TEST_F(DamagedLookUpsTest, APickListShowsNoLineOfARecordADamagedEntryNamesAndHandsNoneOn) {
  const auto sound = Files();
  for (const PickList& list : kPickLists) {
    for (const Damage damage : {Damage::Other, Damage::Deleted}) {
      SCOPED_TRACE(std::string(list.what) + (damage == Damage::Other
                                                 ? ": the first entry naming the second's record"
                                                 : ": the first entry naming a deleted slot"));
      CloseMasterFiles();
      PutBack(sound);
      const ShortStr name = list.setName();
      const auto [first, second] = FirstTwoEntries(name, list.keyNr);
      ASSERT_NE(second.ref, 0);
      ListSeen before;
      const Shown soundRun = Observe([&] {
        before = RunPickList(list);
        return std::string();
      });
      CloseMasterFiles();
      ASSERT_EQ(soundRun.told, "");
      ASSERT_FALSE(foundation::TrimBlanks(before.picked).empty()) << "the sound list hands its first item on";
      ASSERT_NE(before.first, before.second);
      if (damage == Damage::Other) testing::PointEntry(name, first, second.ref);
      if (damage == Damage::Deleted) testing::DeleteRecordOnly(name, first.ref);

      ListSeen after;
      const Shown run = Observe([&] {
        after = RunPickList(list);
        return std::string();
      });
      CloseMasterFiles();
      EXPECT_NE(run.told.find("Datenbankfehler: 10010"), std::string::npos) << run.told;
      EXPECT_EQ(after.first.find_first_not_of(' '), std::string::npos) << after.first;
      EXPECT_EQ(after.second, before.second) << "the sound lines stand";
      EXPECT_EQ(after.picked, "") << "the damaged line's slot is handed on to nobody";
    }
  }
  CloseMasterFiles();
  PutBack(sound);
}

// An article's number typed into the article mask after one bit of the
// disk lowered the count of the leaf that holds it, while the program has
// the articles open: the look-up tells the damage instead of not finding
// the article (which invites entering it a second time), and the repair
// the next open offers brings it back.
TEST_F(DamagedLookUpsTest, AnArticleALoweredLeafCountHidesIsToldAsTheDamageAndTheRepairBringsItBack) {
  const LookUpKind articles{
      "articles",
      ArticleSetName,
      kArticleRecordLength,
      [](const ShortStr& key) { return std::string(key); },
      [](const std::string& record) { return RecordOf<ArticleRecord>(record).text1.str(); },
      TypedIntoTheArticleMask};
  const auto sound = Files();
  OpenArticleFile();
  ASSERT_TRUE(articleState().open);
  const Entry hidden = testing::HideAnEntryBehindALeafCount(ArticleSetName(), 1);
  const std::string text = foundation::TrimBlanks(
      articles.textOf(testing::SlotBytes(ArticleSetName(), kArticleRecordLength, hidden.ref)));
  ASSERT_FALSE(text.empty());

  const Shown seen = LookUp(articles, hidden.key);
  EXPECT_NE(seen.told.find("Datenbankfehler: 10010"), std::string::npos) << seen.told;
  CloseMasterFiles();
  const Shown next = LookUp(articles, hidden.key);
  EXPECT_EQ(next.told.find("Datenbankfehler"), std::string::npos) << next.told;
  EXPECT_NE(next.shown.find(text), std::string::npos) << next.shown;
  CloseMasterFiles();
  PutBack(sound);
}

}  // namespace
}  // namespace masterdata
