// What a record tells the check after an unclean end of one of its keys:
// an entry matches a text the program writes for the record, cut to the
// key's length; a record that holds only the key's beginning matches every
// entry that begins with it; a record of no such key matches none; a key
// the record does not tell matches every entry.

#include <gtest/gtest.h>

#include "foundation/isam.h"

namespace foundation {
namespace {

TEST(IsamRecordKeyTest, AnEntryMatchesWhatTheRecordTellsOfItsKey) {
  struct Case {
    const char* what;
    IsamRecordKey key;
    const char* entry;
    std::size_t keyLength;
    bool gives;
  };
  const Case cases[] = {
      {"the text", IsamRecordKey("K020170001"), "K020170001", 18, true},
      {"another text", IsamRecordKey("K020170001"), "K020170007", 18, false},
      {"the text cut to the key", IsamRecordKey("ABCDEFGH"), "ABCD", 4, true},
      {"a longer entry", IsamRecordKey("ABC"), "ABCD", 18, false},
      {"the second form", IsamRecordKey("Meier").orAlso("meier"), "meier", 18, true},
      {"neither form", IsamRecordKey("Meier").orAlso("meier"), "MEIER", 18, false},
      {"the beginning held", IsamRecordKey::StartingWith("HEIZUNGS"), "HEIZUNGSWARTUNG", 18, true},
      {"another beginning", IsamRecordKey::StartingWith("HEIZUNGS"), "HEIZKREIS", 18, false},
      {"a record of no such key", IsamRecordKey::NoKey(), "", 18, false},
      {"a key the record does not tell", IsamRecordKey::Unknown(), "FREMD", 18, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key.gives(c.entry, c.keyLength), c.gives) << c.what;
    EXPECT_EQ(c.key.known(), c.what != std::string("a key the record does not tell")) << c.what;
  }
}

}  // namespace
}  // namespace foundation
