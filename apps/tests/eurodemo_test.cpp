// eurovak on the demo installation as it stood in DM: qovdemo writes it in
// DM (master data, quote and invoice, invoice book, customer history, site
// and bookings, project list, purchase order, serial lines), eurovak's main
// window converts it with every question answered as a user would, and then
// every amount of every data file is its DM amount / 1.95583 to the cent,
// every copied file is byte for byte its old one, the documents open in
// euro, and qov's start-up finds no unfinished conversion. On the demo as it
// is, in euro, eurovak only mends a booking left in DM and converts nothing
// a second time.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "apps/tests/qovsession.h"
#include "apps/tests/scratchhome.h"
#include "costing/invoicebookfile.h"
#include "documents/linestore.h"
#include "documents/masterlookup.h"
#include "documents/startup.h"
#include "euroconv/convstate.h"
#include "euroconv/eurovakert.h"
#include "euroconv/printhooks.h"
#include "foundation/eurojournal.h"
#include "foundation/helpers.h"
#include "foundation/isam.h"
#include "foundation/money.h"
#include "foundation/network.h"
#include "foundation/real48.h"
#include "foundation/startconfig.h"
#include "foundation/tests/networkfixture.h"
#include "masterdata/sampledata.h"
#include "masterdata/serialfile.h"
#include "platform/application.h"
#include "platform/menu.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/hooks.h"
#include "platform/io/testsupport/tempdir.h"
#include "program/demoinstallation.h"
#include "program/qovcommands.h"
#include "program/qovmain.h"

namespace {

namespace fs = std::filesystem;
using foundation::Decimal;
using foundation::Real48;
using foundation::ShortStr;
using Bytes = std::string;

// qovdemo is a program of its own: a fresh process writes the installation.
int WriteDemo(const std::vector<std::string>& args, bool euro) {
  std::string error;
  if (documents::WriteDemoInstallation(args.at(0), 0, error, euro)) return 0;
  std::fprintf(stderr, "qovdemo: %s\n", error.c_str());
  return 1;
}
const plat::testkit::ChildRoleRegistration dmDemoRole("qovdemo-dm", [](const std::vector<std::string>& args) {
  return WriteDemo(args, false);
});
const plat::testkit::ChildRoleRegistration euroDemoRole("qovdemo-euro",
                                                        [](const std::vector<std::string>& args) {
                                                          return WriteDemo(args, true);
                                                        });

// Every file below the directory (relative name, lower case -> bytes and
// the name as spelt).
struct Entry {
  std::string name;
  Bytes bytes;
};
std::map<std::string, Entry> Tree(const std::string& root) {
  std::map<std::string, Entry> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), root).generic_string();
    std::string key = rel;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tree[key] = {rel, plat::testkit::ReadFileBytes(e.path().string())};
  }
  return tree;
}

Real48 RealAt(const Bytes& b, std::size_t at) {
  std::array<uint8_t, 6> r{};
  std::memcpy(r.data(), b.data() + at, 6);
  return Real48::fromBytes(r);
}
int KindWord(const Bytes& b, std::size_t record, std::size_t size) {
  return static_cast<uint8_t>(b[record * size + 27]) | static_cast<uint8_t>(b[record * size + 28]) << 8;
}

// The euro amount of a stored DM amount: the decimal it stands for divided by
// the rate, to the cent.
Decimal Euro(Real48 dm) {
  return foundation::NationalToEuroCents(Decimal::Of(dm), *Decimal::Parse("1.95583"));
}

// The money fields of one record (absolute offsets in the file), by the
// record number and the old file's bytes.
using Fields = std::function<std::vector<std::size_t>(const Bytes& old, std::size_t record)>;

struct AmountFile {
  std::string oldName, newName;  // lower case, relative to the root
  std::size_t recordSize;
  bool header;  // record 0 kept
  Fields fields;
  // Whether the demo fills the fields: qov keeps the project list's amount
  // and the order lines' amount at 0, and no invoice carries the companion's
  // marker; those files must still come over unchanged.
  bool demoHasAmounts = true;
};

std::vector<std::size_t> Offsets(std::initializer_list<std::size_t> list) {
  return list;
}
std::vector<std::size_t> Step(std::size_t first, std::size_t step, int count) {
  std::vector<std::size_t> v;
  for (int k = 0; k < count; ++k) v.push_back(first + step * k);
  return v;
}

class EuroDemoTest : public ::testing::Test, protected apps::testing::ScratchHome {
 protected:
  void SetUp() override {
    foundation::testing::ResetNetworkStart();
    foundation::ResetConfig();
    euroconv::ResetConversionState();
    euroconv::printHooks() = euroconv::PrintHooks{};
    euroconv::printHooks().beginListPrint = [] { return true; };
    euroconv::printHooks().printLine = [this](const foundation::ShortStr& line) { log_.push_back(line); };
    euroconv::printHooks().printText = [](const foundation::ShortStr&) {};
  }
  void TearDown() override {
    if (foundation::networkState().networkMode) foundation::StopNetwork();
    foundation::testing::ResetNetworkStart();
    euroconv::ResetConversionState();
    euroconv::printHooks() = euroconv::PrintHooks{};
    plat::Application::instance().setMainForm(nullptr);
    foundation::ResetConfig();
    cwd_.reset();
  }

  // The demo installation as qovdemo writes it, in euro or still in DM.
  void WriteDemo(bool euro) {
    ASSERT_EQ(
        plat::testkit::WaitChild(plat::testkit::SpawnChild(euro ? "qovdemo-euro" : "qovdemo-dm", {root_})),
        0);
    cwd_ = std::make_unique<plat::testkit::ScopedCurrentDirectory>(root_);
  }

  // eurovak as a user runs it: the window starts, "Umstellung auf Euro", Yes
  // to every question.
  std::vector<std::string> RunEurovak() {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    euroconv::TFEurovakert window(nullptr);
    plat::Application::instance().setMainForm(&window);
    window.onActivate();
    window.MainMenu1->items().findCommand(euroconv::kConvertCommand)->click();
    std::vector<std::string> texts;
    for (const auto& m : script.messages()) texts.push_back(m.text);
    plat::Application::instance().setMainForm(nullptr);
    return texts;
  }

  // One position line of a document as qov shows it.
  struct Position {
    std::string line;
    Decimal unitPrice;
    std::array<Real48, documents::kPositionValueCount> values;
  };
  struct QovView {
    bool started = false;
    std::vector<std::string> boxes;
    std::vector<Position> positions;
    // Amounts as qov's own readers give them, by what they are.
    std::map<std::string, Decimal> amounts;
  };
  // The demo's wholesaler articles, a service, its invoice in the invoice book and its
  // customer's serial lines, read while qov runs.
  static void ReadAmounts(QovView& view) {
    for (const char* number : {"gh-4711", "gh-4712", "A0000030"}) {
      const auto article = documents::FindArticle(number);
      if (!article) continue;
      view.amounts[std::string(number) + " EK"] = Decimal::Of(article->purchasePrice);
      view.amounts[std::string(number) + " VK"] = Decimal::Of(article->salesPrice);
    }
    if (const auto service = documents::FindService("L1010")) {
      view.amounts["L1010 Preis"] = Decimal::Of(service->price);
      for (int v = documents::kLabourEk; v < documents::kPositionValueCount; ++v)
        view.amounts["L1010 Wert " + std::to_string(v)] = Decimal::Of(service->values[v]);
    }
    costing::InvoiceBook book;
    if (book.Load(true) == 0)
      for (std::size_t n = 0; n < book.book.size(); ++n) {
        view.amounts["RA-Buch " + std::to_string(n) + " Betrag"] = Decimal::Of(book.book[n].amount);
        view.amounts["RA-Buch " + std::to_string(n) + " MwSt"] = Decimal::Of(book.book[n].vat);
      }
    if (masterdata::OpenCustomerSerialTables()) {
      masterdata::LoadCustomerSerialLines(masterdata::kSerialCustomer);
      const auto& lines = masterdata::customerSerialTables().lines;
      for (std::size_t k = 0; k < lines.size(); ++k)
        if (!masterdata::SerialLineEmpty(lines[k]))
          view.amounts["Serien " + lines[k].number + " " + std::to_string(k)] = Decimal::Of(lines[k].price);
      masterdata::CloseCustomerSerialTables();
    }
  }
  // qov started as its entry starts it, with the document on its command
  // line; what its start-up said and the document's positions.
  QovView OpenInQov(const std::string& document) {
    QovView view;
    foundation::ResetConfig();
    documents::PrepareQovStart();
    {
      plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
      try {
        auto window = std::make_unique<documents::TFQov>(nullptr, root_ + document);
        window->show();
        plat::ui::pump();
        if (!window->FirstActivationDone) window->FormActivate();
        view.started = documents::startupState().started;
        ReadAmounts(view);
        for (int i = 1; i <= documents::HighestUsedLine(); ++i) {
          if (!documents::IsPositionLine(i)) continue;
          const ShortStr current = documents::lineStore().CurrentLine;
          const Real48 unit(documents::GetLineUnitPrice(i));
          documents::lineStore().CurrentLine = current;
          view.positions.push_back(
              {documents::LineText(i), Decimal::Of(unit),
               documents::lineStore().positions[documents::PositionIndexOfLine(i)].values});
        }
      } catch (const plat::testkit::Terminated&) {
        view.started = false;
      }
      for (const auto& m : script.messages()) view.boxes.push_back(m.text);
    }
    apps::testing::EndQovSession();
    return view;
  }

  std::vector<foundation::ShortStr> log_;
};

// A text amount of the article file: blank stays blank; else the number
// (cents when `cents`) in euro, written with the mask (the point of a cents
// field taken out).
std::string EuroText(const std::string& old, const char* mask, bool cents) {
  if (old.find_first_not_of(' ') == std::string::npos) return old;
  const std::size_t from = old.find_first_not_of(' ');
  Decimal dm = *Decimal::Parse(old.substr(from, old.find_last_not_of(' ') - from + 1));
  if (cents) dm = dm * Decimal::FromUnits(1, 2);
  std::string text = foundation::FormatRealPicture(mask, Euro(Real48(dm.stored())).stored());
  if (cents) text.erase(6, 1);
  return text.substr(0, old.size());
}

// The files of the demo that hold amounts, with their money fields.
std::vector<AmountFile> AmountFiles() {
  return {
      {"rabuch.dat", "rabuch.eat", 53, false,
       [](const Bytes&, std::size_t) {
         return Offsets({33, 39});
       }},
      {"rabuch.zus", "rabuch.eus", 205, false,
       [](const Bytes&, std::size_t) { return std::vector<std::size_t>{}; },
       false},  // ExpectCompanionConverted
      {"angebote/projinfo.dat", "angebote/projinfo.eat", 278, true,
       [](const Bytes&, std::size_t) { return Offsets({235}); }, false},
      {"adressen/vos.dat", "adressen/vos.eat", 185, true,
       [](const Bytes&, std::size_t) { return Offsets({65}); }},
      {"serien/serien.dat", "serien/serien.eat", 342, true,
       [](const Bytes&, std::size_t) { return Offsets({133}); }},
      {"stamm/leistung.dat", "stamm/leistung.eat", 505, true,
       [](const Bytes& b, std::size_t r) {
         return KindWord(b, r, 505) == 1 ? Step(316, 6, 9) : std::vector<std::size_t>{};
       }},
      {"stamm/material.dat", "stamm/material.eat", 172, true,
       [](const Bytes& b, std::size_t r) {
         const int kind = KindWord(b, r, 172);
         return kind == 1 ? Offsets({127, 133}) : kind == 3 ? Step(129, 6, 7) : std::vector<std::size_t>{};
       }},
      {"stamm/lohn.dat", "stamm/lohn.eat", 6, false, [](const Bytes&, std::size_t) { return Offsets({0}); }},
      {"baustell/projekte.dat", "baustell/projekte.eat", 512, true,
       [](const Bytes&, std::size_t) { return Step(275, 6, 15); }},
      {"baustell/buch.dat", "baustell/buch.eat", 64, true,
       [](const Bytes& b, std::size_t r) {
         const uint8_t kind = static_cast<uint8_t>(b[r * 64 + 4]);
         std::vector<std::size_t> v;
         if (kind < 9) v.push_back(22);
         if ((kind == 1 || kind == 6) && static_cast<uint8_t>(b[r * 64 + 63]) == 255) v.push_back(57);
         return v;
       }},
      {"stamm/bestell.dat", "stamm/bestell.eat", 70, true,
       [](const Bytes& b, std::size_t r) {
         return KindWord(b, r, 70) == 2 ? Offsets({64}) : std::vector<std::size_t>{};
       },
       false},
  };
}

// The article file's text amounts of one record: offset, width, mask, cents.
struct TextField {
  std::size_t at, width;
  const char* mask;
  bool cents;
};
std::vector<TextField> ArticleTexts(const Bytes& b, std::size_t r) {
  const int kind = KindWord(b, r, 172);
  if (kind == 3) return {{52, 3, "@@@", false}, {78, 3, "@@@", false}};
  if (kind != 5) return {};
  switch (b[r * 172 + 47]) {
    case '1':
    case '2':
      return {{79, 8, "######.##", true}, {87, 8, "########", false}, {95, 8, "########", false}};
    case '3':
      return {{51, 8, "######.##", true}, {59, 6, "######", false}, {65, 6, "######", false}};
    case '4':
      return {{50, 6, "######", false}};
    case '5':
      return {{89, 8, "######.##", true}};
    case '6':
      return {{52, 8, "######.##", true}, {60, 6, "######", false}, {66, 6, "######", false}};
    default:
      return {};
  }
}

// A set's stamp in its header record: a set the conversion rewrote is a new
// set, so its stamp is another than the old one's. Both are left out of the
// comparison of the other bytes.
void LeaveOutRenewedStamp(Bytes& old, Bytes& now) {
  const std::size_t at = foundation::kIsamStampOffset, width = sizeof(foundation::IsamSetStamp);
  if (old.size() < at + width || now.size() < at + width) return;
  EXPECT_NE(old.substr(at, width), now.substr(at, width)) << "the stamp was not renewed";
  old.replace(at, width, width, '\0');
  now.replace(at, width, width, '\0');
}

// The records of an old file against its new one: each money field its euro
// amount to the cent, every other byte as it was. Returns the number of
// non-zero amounts seen.
int ExpectConverted(const AmountFile& f, const Bytes& old, const Bytes& now) {
  SCOPED_TRACE(f.oldName);
  EXPECT_EQ(now.size(), old.size() / f.recordSize * f.recordSize);
  if (now.size() != old.size() / f.recordSize * f.recordSize) return 0;
  Bytes expected = old.substr(0, now.size()), got = now;
  int amounts = 0;
  for (std::size_t r = f.header ? 1 : 0; r * f.recordSize < now.size(); ++r) {
    if (f.header && old.compare(r * f.recordSize, 4, std::string(4, '\0')) != 0) continue;  // deleted
    for (std::size_t field : f.fields(old, r)) {
      const std::size_t at = r * f.recordSize + field;
      const Real48 dm = RealAt(old, at);
      if (dm.isZero()) continue;  // a zero stays byte for byte
      ++amounts;
      EXPECT_TRUE(Decimal::Of(RealAt(now, at)) == Euro(dm))
          << "record " << r << " offset " << field << ": DM " << Decimal::Of(dm).text() << " became "
          << Decimal::Of(RealAt(now, at)).text() << ", not " << Euro(dm).text();
      expected.replace(at, 6, 6, '\0');
      got.replace(at, 6, 6, '\0');
    }
    if (f.oldName == "stamm/material.dat")
      for (const TextField& t : ArticleTexts(old, r)) {
        const std::size_t at = r * f.recordSize + t.at;
        const std::string text = old.substr(at, t.width);
        if (text.find_first_not_of(' ') != std::string::npos) ++amounts;
        EXPECT_EQ(now.substr(at, t.width), EuroText(text, t.mask, t.cents))
            << "record " << r << " text at " << t.at;
        expected.replace(at, t.width, t.width, ' ');
        got.replace(at, t.width, t.width, ' ');
      }
  }
  if (f.header) LeaveOutRenewedStamp(expected, got);
  EXPECT_TRUE(got == expected) << "bytes outside the money fields changed";
  return amounts;
}

// The companion of the invoice book: its ten amounts only where the matching
// book record's text at 22 starts with four characters of code 10.
int ExpectCompanionConverted(const Bytes& book, const Bytes& old, const Bytes& now) {
  SCOPED_TRACE("rabuch.zus");
  EXPECT_EQ(now.size(), old.size());
  if (now.size() != old.size()) return 0;
  Bytes expected = old, got = now;
  int amounts = 0;
  for (std::size_t r = 0; (r + 1) * 205 <= old.size() && (r + 1) * 53 <= book.size(); ++r) {
    const std::string text = book.substr(r * 53 + 23, 4);
    if (static_cast<uint8_t>(book[r * 53 + 22]) < 4 || text != std::string(4, '\n')) continue;
    for (std::size_t field : Step(138, 6, 10)) {
      const std::size_t at = r * 205 + field;
      const Real48 dm = RealAt(old, at);
      if (dm.isZero()) continue;
      ++amounts;
      EXPECT_TRUE(Decimal::Of(RealAt(now, at)) == Euro(dm))
          << "record " << r << " offset " << field << ": DM " << Decimal::Of(dm).text() << " became "
          << Decimal::Of(RealAt(now, at)).text();
      expected.replace(at, 6, 6, '\0');
      got.replace(at, 6, 6, '\0');
    }
  }
  EXPECT_TRUE(got == expected) << "bytes outside the money fields changed";
  return amounts;
}

TEST_F(EuroDemoTest, EurovakConvertsTheWholeDmDemoToTheCent) {
  ASSERT_NO_FATAL_FAILURE(WriteDemo(false));
  // The invoice as qov shows it in DM.
  const QovView dm = OpenInQov("ANGEBOTE/rechnung.qov");
  ASSERT_TRUE(dm.started);
  ASSERT_FALSE(dm.positions.empty());
  const auto before = Tree(root_);
  for (const auto& f : AmountFiles())
    ASSERT_TRUE(before.count(f.oldName)) << f.oldName << " not in the DM demo";
  const auto texts = RunEurovak();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Trelmoskar auf EURO umgestellt!");
  const auto after = Tree(root_);

  for (const auto& f : AmountFiles()) {
    EXPECT_FALSE(after.count(f.oldName)) << f.oldName << " left behind";
    ASSERT_TRUE(after.count(f.newName)) << f.newName << " missing";
    const Bytes& old = before.at(f.oldName).bytes;
    const Bytes& now = after.at(f.newName).bytes;
    const int amounts = f.oldName == "rabuch.zus"
                            ? ExpectCompanionConverted(before.at("rabuch.dat").bytes, old, now)
                            : ExpectConverted(f, old, now);
    if (f.demoHasAmounts) {
      EXPECT_GT(amounts, 0) << f.oldName << ": the demo holds no amount there";
    }
    // The index of a database comes along unchanged.
    const std::string ix = f.oldName.substr(0, f.oldName.size() - 3) + "ix";
    if (before.count(ix)) {
      const std::string eix = f.newName.substr(0, f.newName.size() - 3) + "eix";
      ASSERT_TRUE(after.count(eix)) << eix;
      EXPECT_TRUE(after.at(eix).bytes == before.at(ix).bytes) << eix;
    }
  }
  // The invoice booked to the site carries its VAT beside the net amount:
  // both come over in euro.
  {
    const Bytes& old = before.at("baustell/buch.dat").bytes;
    const Bytes& now = after.at("baustell/buch.eat").bytes;
    int invoices = 0;
    for (std::size_t r = 1; (r + 1) * 64 <= old.size(); ++r)
      if (old[r * 64 + 4] == 6) {
        ++invoices;
        EXPECT_EQ(static_cast<uint8_t>(old[r * 64 + 63]), 255);
        EXPECT_FALSE(RealAt(old, r * 64 + 57).isZero());
        EXPECT_TRUE(Decimal::Of(RealAt(now, r * 64 + 57)) == Euro(RealAt(old, r * 64 + 57)));
      }
    EXPECT_EQ(invoices, 1);
  }
  // Databases without amounts are copied byte for byte.
  for (const char* base : {"adressen/adress1", "adressen/vos2", "stamm/inhalt", "stamm/langtext",
                           "stamm/stueck", "stamm/teile", "stamm/teilel", "stamm/teilea"}) {
    SCOPED_TRACE(base);
    for (const auto& [from, to] : {std::pair{".dat", ".eat"}, std::pair{".ix", ".eix"}}) {
      ASSERT_TRUE(before.count(base + std::string(from)));
      ASSERT_TRUE(after.count(base + std::string(to)));
      EXPECT_TRUE(after.at(base + std::string(to)).bytes == before.at(base + std::string(from)).bytes);
      EXPECT_FALSE(after.count(base + std::string(from)));
    }
  }
  // Parameters as qov's start-up reads them: the labour rates and the
  // fixed costs per hour in euro.
  foundation::ResetConfig();
  foundation::LoadPathConfig();
  foundation::LoadFlags();
  EXPECT_TRUE(foundation::config().options.euroMode);
  EXPECT_FALSE(foundation::EuroConversionPending());
  foundation::LoadLabourRates();
  EXPECT_TRUE(Decimal::Of(foundation::config().labourRates.rate1) ==
              Euro(RealAt(before.at("stamm/lohn.dat").bytes, 6)));
  EXPECT_TRUE(Decimal::Of(foundation::config().labourRates.rate2) ==
              Euro(RealAt(before.at("stamm/lohn.dat").bytes, 0)));
  {
    const std::string text = after.at("stamm/gemein.eat").bytes;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 2;
    }
    ASSERT_EQ(lines.size(), 2u) << text;
    foundation::Extended perHour = 0;
    ASSERT_TRUE(foundation::StrToReal(foundation::TrimBlanks(lines[1]), perHour)) << lines[1];
    EXPECT_TRUE(Decimal::OfStored(perHour) == Euro(Real48(18.5L))) << lines[1];
  }
  foundation::ResetConfig();

  // qov starts on the converted installation and opens the DM invoice in
  // euro: every unit price and every costing value / 1.95583 to the cent.
  const QovView euro = OpenInQov("ANGEBOTE/rechnung.qov");
  ASSERT_TRUE(euro.started);
  EXPECT_NE(std::find(euro.boxes.begin(), euro.boxes.end(),
                      "Datei ist in nationaler Waehrung und wird nach Euro konvertiert"),
            euro.boxes.end());
  // The system's readers give every amount in euro.
  for (const char* what : {"gh-4711 EK", "A0000030 VK", "L1010 Preis", "RA-Buch 0 MwSt"})
    EXPECT_TRUE(dm.amounts.count(what)) << what;
  for (const auto& [what, amount] : dm.amounts) {
    ASSERT_TRUE(euro.amounts.count(what)) << what;
    EXPECT_TRUE(euro.amounts.at(what) == foundation::NationalToEuroCents(amount, *Decimal::Parse("1.95583")))
        << what << ": " << euro.amounts.at(what).text() << " from DM " << amount.text();
  }
  EXPECT_EQ(euro.amounts.size(), dm.amounts.size());
  ASSERT_EQ(euro.positions.size(), dm.positions.size());
  for (std::size_t k = 0; k < dm.positions.size(); ++k) {
    SCOPED_TRACE(dm.positions[k].line);
    EXPECT_TRUE(euro.positions[k].unitPrice ==
                foundation::NationalToEuroCents(dm.positions[k].unitPrice, *Decimal::Parse("1.95583")))
        << euro.positions[k].unitPrice.text() << " from DM " << dm.positions[k].unitPrice.text();
    for (int v = documents::kLabourEk; v < documents::kPositionValueCount; ++v)
      EXPECT_TRUE(Decimal::Of(euro.positions[k].values[v]) == Euro(dm.positions[k].values[v]))
          << "value " << v << ": " << Decimal::Of(euro.positions[k].values[v]).text();
  }

  // No file of the DM installation is left in DM form, none half-written.
  for (const auto& [key, e] : after) {
    EXPECT_EQ(key.find(".euro-neu"), std::string::npos) << e.name;
    EXPECT_FALSE(key.size() > 4 && (key.ends_with(".ix") || key.ends_with(".dia"))) << e.name;
  }
}

// The demo as it is, in euro: eurovak's start runs the bookings check and
// asks for a further run; that run finds nothing in DM, so no amount is
// converted a second time, and qov opens the invoice without a conversion.
TEST_F(EuroDemoTest, AFurtherRunOnTheEuroDemoConvertsNothingTwice) {
  ASSERT_NO_FATAL_FAILURE(WriteDemo(true));
  // The invoice booking as an older conversion left it: its VAT still in DM,
  // 37 % of the euro net amount. The bookings check at eurovak's start mends
  // it; nothing else may change.
  std::string bookings;
  for (const auto& [key, e] : Tree(root_))
    if (key == "baustell/buch.eat") bookings = root_ + e.name;
  ASSERT_FALSE(bookings.empty());
  Bytes book = plat::testkit::ReadFileBytes(bookings);
  std::size_t invoice = 0;
  for (std::size_t r = 1; (r + 1) * 64 <= book.size(); ++r)
    if (book[r * 64 + 4] == 6) invoice = r * 64;
  ASSERT_NE(invoice, 0u);
  const Real48 dmVat(
      foundation::ProductCents(Decimal::Of(RealAt(book, invoice + 57)), *Decimal::Parse("1.95583")).stored());
  book.replace(invoice + 57, 6, reinterpret_cast<const char*>(dmVat.bytes().data()), 6);
  plat::testkit::WriteFileBytes(bookings, book);

  const auto before = Tree(root_);
  const auto texts = RunEurovak();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "1 Baustellenbuchung(en) korrigiert !");
  EXPECT_EQ(texts[1],
            "Trelmoskar wurde bereits auf EURO umgestellt!\rEine weitere Konvertierung ist nur sinnvoll, "
            "wenn Pfade "
            "ge\xC3\xA4ndert wurden!\r\rWeiterer Durchlauf?");
  const auto after = Tree(root_);
  Bytes mended = after.at("baustell/buch.eat").bytes;
  EXPECT_TRUE(Decimal::Of(RealAt(mended, invoice + 57)) == Euro(dmVat));
  mended.replace(invoice + 57, 6, reinterpret_cast<const char*>(dmVat.bytes().data()), 6);
  Bytes unmended = before.at("baustell/buch.eat").bytes;
  LeaveOutRenewedStamp(unmended, mended);
  EXPECT_TRUE(mended == unmended);
  // The station log, the register of sets held open beside it and the lock
  // file belong to the stations, not to the data.
  const auto stations = [](const std::string& key) {
    return key == "usernr.log" || key == "usernr.set" || key == "semaphor.log";
  };
  for (const auto& [key, e] : before) {
    if (stations(key) || key == "baustell/buch.eat") continue;
    ASSERT_TRUE(after.count(key)) << e.name;
    EXPECT_TRUE(after.at(key).bytes == e.bytes) << e.name << " changed";
  }
  for (const auto& [key, e] : after) EXPECT_TRUE(before.count(key) || stations(key)) << e.name << " is new";

  const QovView euro = OpenInQov("ANGEBOTE/rechnung.qov");
  EXPECT_TRUE(euro.started);
  EXPECT_FALSE(euro.positions.empty());
  for (const auto& box : euro.boxes) EXPECT_EQ(box.find("konvertiert"), std::string::npos) << box;
}

}  // namespace
