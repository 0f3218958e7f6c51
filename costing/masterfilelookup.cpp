#include "costing/masterfilelookup.h"

#include <utility>

#include "costing/costingservices.h"
#include "costing/costingstate.h"
#include "documents/costinggroups.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/masterlookup.h"
#include "documents/presetforms.h"
#include "foundation/helpers.h"
#include "foundation/isam.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/articlemask.h"
#include "masterdata/bomfile.h"
#include "masterdata/browserform.h"
#include "masterdata/contentsfile.h"
#include "masterdata/servicefile.h"
#include "platform/application.h"
#include "platform/io/application_hooks.h"

namespace costing {

namespace {

using foundation::IsamFileBlock;
using foundation::MasterFile;

constexpr int kGroupListPrintCode = 22;  // the browser's first function button

// The costing reads master records without disturbing the current article
// or service that a mask or the position writer may be working on; only
// whether the file is open stays as the look-up left it.
template <class State, State& (*current)()>
class CurrentImageKept {
 public:
  CurrentImageKept() : saved_(current()) {}
  ~CurrentImageKept() {
    const bool open = current().open;
    current() = std::move(saved_);
    current().open = open;
  }
  CurrentImageKept(const CurrentImageKept&) = delete;
  CurrentImageKept& operator=(const CurrentImageKept&) = delete;

 private:
  State saved_;
};
using CurrentArticleKept = CurrentImageKept<masterdata::ArticleState, masterdata::articleState>;

// A file that is open already (a walk of the contents directory) stays
// open; otherwise it is opened for the one look-up.
class FileAccess {
 public:
  FileAccess(MasterFile file, bool (*open)(), void (*close)())
      : block_(foundation::masterDataGlobals()[file].fileBlock), close_(close) {
    if (block_) return;
    opened_ = open();
  }
  ~FileAccess() {
    if (opened_) close_();
  }
  FileAccess(const FileAccess&) = delete;
  FileAccess& operator=(const FileAccess&) = delete;
  IsamFileBlock* block() const { return block_; }

 private:
  IsamFileBlock*& block_;
  void (*close_)();
  bool opened_ = false;
};

// Within a command's read cache a master file is read-locked at its first
// look-up and stays so until the cache ends, a writer waiting between two
// positions or the user being asked: one lock for many look-ups instead of
// a lock and an unlock for each of them.
void HoldReadLockForCache(IsamFileBlock* fb, bool& locked) {
  if (locked || !fb || !documents::MasterReadsCached() || foundation::isam::HoldsLock(fb)) return;
  foundation::IsamStatusKeeper keep;
  foundation::isam::ReadLock(fb);
  locked = foundation::isam::HoldsLock(fb);
}

// The end of a command's read cache: the locks it held given back, each
// master file it read released once.
void EndCachedReads(bool articles, bool services) {
  CostingState& st = costingState();
  const auto unlock = [](IsamFileBlock* fb, bool& locked) {
    if (!std::exchange(locked, false) || !fb) return;
    foundation::IsamStatusKeeper keep;
    foundation::isam::Unlock(fb);
  };
  unlock(masterdata::ArticleFileBlock(), st.articleReadsLocked);
  unlock(masterdata::ServiceFileBlock(), st.serviceReadsLocked);
  if (articles) masterdata::ReleaseArticleFile();
  if (services) masterdata::ReleaseServiceFile();
}

// Between positions of a command's read cache: a held read lock lets a
// station waiting to write go first and is taken again after its change, so
// that the next stretch reads one state again. Before a wait for the user
// (`always`) the locks are given back, for the next look-up to take again.
bool LetMasterWritersIn(bool always) {
  CostingState& st = costingState();
  bool yielded = false;
  const auto yield = [&yielded, always](IsamFileBlock* fb, bool& locked) {
    if (!locked || !fb) return;
    foundation::IsamStatusKeeper keep;
    if (always) {
      locked = false;
      yielded = true;
      foundation::isam::Unlock(fb);
      return;
    }
    if (!foundation::isam::YieldReadLock(fb)) return;
    yielded = true;
    if (!foundation::isam::HoldsLock(fb)) foundation::IsamReadLockFile(fb);
    locked = foundation::isam::HoldsLock(fb);
  };
  yield(masterdata::ArticleFileBlock(), st.articleReadsLocked);
  yield(masterdata::ServiceFileBlock(), st.serviceReadsLocked);
  return yielded;
}

ShortStr Trimmed(std::string_view text) {
  return ShortStr(foundation::TrimBlanksView(text));
}

// The article of a main and extension record read at `reference` (0 for a
// bill read as "s-" article, named by `number`), filled in where it is kept:
// a look-up over many articles moves none of their texts.
void FillArticle(documents::MasterArticle& a, const masterdata::ArticleRecord& r,
                 const masterdata::ArticleExtensionRecord& x, masterdata::IsamRef reference,
                 const ShortStr& number) {
  a.reference = reference;
  a.number = reference != 0 ? Trimmed(r.header.key.view()) : Trimmed(number);
  a.text1 = r.text1.str();
  a.text2 = r.text2.str();
  a.unit = masterdata::CharsOf(r.unit);
  a.purchasePrice = r.purchasePrice;
  a.salesPrice = r.salesPrice;
  // The file layer reads a stored 129 ("none") as 0 minutes, which
  // prices the same.
  a.timeMinutes = r.timeValue;
  a.copperBaseQuote = masterdata::CharsOf(x.metalCode1);
  a.copperWeight = x.metalWeight1;
  a.silverBasePrice = masterdata::CharsOf(x.metalCode2);
  a.silverWeight = x.metalWeight2;
  // Price group g is the real at 123 + 6 g of the extension record: the
  // five fixed prices, then the list price.
  for (int g = 1; g <= 5; ++g) a.groupPrices.set(g, x.fixedPrices[g - 1]);
  a.groupPrices.set(6, x.listPrice);
  // A blank in the hundredths byte counts as none.
  const int hundredths = r.packingHundredths == ' ' ? 0 : r.packingHundredths;
  a.packingUnit = r.packingWhole + hundredths * 0.01L;
  a.hasExtension = x.header.type == masterdata::kArticleExtension;
  a.stock = x.stock;
  a.minimumStock = x.minimumStock;
  a.storagePlace = x.storagePlace.str();
  a.ean = x.ean.str();
  a.alternativeNumber = x.alternativeNumber.str();
}

// The article the article state holds (read at `state.reference`).
documents::MasterArticle ArticleOfState(const ShortStr& number) {
  auto& state = masterdata::articleState();
  // Price groups and metal weights stand in the extension record, which
  // costing reads whether or not the files carry extensions.
  if (state.reference != 0 && !masterdata::ArticleExtensionsInUse())
    masterdata::LoadArticleExtension(state.reference);
  documents::MasterArticle a;
  FillArticle(a, state.main, state.extension, state.reference, number);
  return a;
}

std::optional<documents::MasterArticle> FindMasterArticle(const ShortStr& number) {
  std::optional<documents::MasterArticle> found;  // the one result, built in place
  masterdata::OpenArticleFile();
  if (!masterdata::articleState().open) return found;
  HoldReadLockForCache(masterdata::ArticleFileBlock(), costingState().articleReadsLocked);
  // An article under its key is read straight into records of its own; only
  // the fall-backs (a bill as "s-" article) go through the current article.
  masterdata::ArticleRecords records;
  switch (masterdata::ReadArticleByNumber(number, records)) {
    case masterdata::ArticleLookup::kFound:
      FillArticle(found.emplace(), records.main, records.extension, records.reference, number);
      break;
    case masterdata::ArticleLookup::kUnreadable:
      break;
    case masterdata::ArticleLookup::kNotKeyed: {
      CurrentArticleKept kept;
      masterdata::FindArticleByNumber(number);
      if (masterdata::articleState().found) found = ArticleOfState(number);
      break;
    }
  }
  // Within a command's read cache the file is released once at its end.
  if (!documents::MasterReadsCached()) masterdata::ReleaseArticleFile();
  return found;
}

// Walks key 3 from the first record with that EAN while the key stays it.
std::vector<documents::MasterArticle> FindMasterArticlesByEan(const ShortStr& ean) {
  std::vector<documents::MasterArticle> found;
  const ShortStr wanted = Trimmed(ean);
  if (wanted.empty()) return found;
  masterdata::OpenArticleFile();
  if (!masterdata::articleState().open) return found;
  {
    CurrentArticleKept kept;
    IsamFileBlock* fb = masterdata::ArticleFileBlock();
    masterdata::IsamRef ref = 0;
    ShortStr key = wanted;
    std::vector<masterdata::IsamRef> refs;
    foundation::IsamSearchKey(fb, 3, ref, key);
    while (foundation::IsamOK() && Trimmed(key) == wanted) {
      refs.push_back(ref);
      foundation::IsamNextKey(fb, 3, ref, key);
    }
    foundation::isamStatus().reset();
    for (masterdata::IsamRef r : refs) {
      masterdata::ReadArticleAt(r);
      if (!foundation::IsamOK()) break;
      masterdata::LoadArticleExtension(r);
      found.push_back(ArticleOfState(""));
    }
    foundation::isamStatus().reset();
  }
  masterdata::ReleaseArticleFile();
  return found;
}

std::optional<documents::MasterService> FindMasterService(const ShortStr& number) {
  masterdata::OpenServiceFile();
  if (!masterdata::serviceState().open) return std::nullopt;
  HoldReadLockForCache(masterdata::ServiceFileBlock(), costingState().serviceReadsLocked);
  // The service is read into records of its own, the current service (and
  // the 213 article slots and 150 text lines it holds) left alone.
  masterdata::ServiceRecords records;
  std::optional<documents::MasterService> found;
  if (masterdata::ReadServiceByNumber(number, records)) {
    const masterdata::ServiceRecord& r = records.record;
    documents::MasterService& s = found.emplace();
    s.number = Trimmed(r.header.key.view());
    // The service record keeps equipment before subcontract; a position
    // the other way round.
    s.values[documents::kTimeMinutes] = r.time;
    s.values[documents::kLabourEk] = r.labourCost;
    s.values[documents::kLabourVk] = r.labourSale;
    s.values[documents::kMaterialEk] = r.materialCost;
    s.values[documents::kMaterialVk] = r.materialSale;
    s.values[documents::kEquipmentEk] = r.equipmentCost;
    s.values[documents::kEquipmentVk] = r.equipmentSale;
    s.values[documents::kSubcontractEk] = r.subcontractCost;
    s.values[documents::kSubcontractVk] = r.subcontractSale;
    s.price = r.price;
    for (const masterdata::ServiceArticleLine& line : records.articleLines) {
      const ShortStr lineNumber = Trimmed(line.number.view());
      if (!lineNumber.empty()) s.articleLines.push_back({lineNumber, line.quantity});
    }
  }
  // Within a command's read cache the file is released once at its end.
  if (!documents::MasterReadsCached()) masterdata::ReleaseServiceFile();
  return found;
}

std::optional<std::vector<documents::BomComponent>> FindMasterBom(const ShortStr& number) {
  FileAccess file(MasterFile::BillsOfMaterials, masterdata::OpenBomFile, masterdata::CloseBomFile);
  masterdata::Bom bom;
  if (!file.block() || !masterdata::FindBom(number, bom)) return std::nullopt;
  std::vector<documents::BomComponent> components;
  for (const masterdata::BomRecord& c : bom.components) components.push_back({c.number.str(), c.amount});
  return components;
}

std::vector<documents::ContentsEntry> ReadContentsEntries() {
  FileAccess file(MasterFile::Contents, masterdata::OpenContentsFile, masterdata::CloseContentsFile);
  std::vector<documents::ContentsEntry> entries;
  IsamFileBlock* fb = file.block();
  if (!fb) return entries;
  foundation::IsamRewindKey(fb, 1);
  masterdata::IsamRef ref = 0;
  ShortStr key;
  for (foundation::IsamNextKey(fb, 1, ref, key); foundation::IsamOK();
       foundation::IsamNextKey(fb, 1, ref, key)) {
    masterdata::ContentsRecord record;
    foundation::IsamGetRecord(fb, ref, record);
    if (!foundation::IsamOK()) break;
    entries.push_back({Trimmed(record.number.view()), record.type, record.title.str()});
  }
  // A damaged entry is told, never taken for the end of the groups.
  if (foundation::IsamError() == foundation::kIsamDamaged) foundation::CheckIsamError();
  foundation::isamStatus().reset();
  return entries;
}

// The costing groups' pick list: the lines in the browser, its "Druck"
// button printing.
int PickCostingGroup(const std::vector<ShortStr>& lines) {
  auto& g = masterdata::browserGlobals();
  g.buttonCaptions[2] = "Druck";
  int32_t ordinal = 0;
  masterdata::ShowBrowserArray(
      plat::Application::instance().mainForm(),
      [&lines](int index, const std::vector<masterdata::BrowserEntry>& page) {
        const auto ordinal = page[index - 1].ref;
        return ordinal >= 1 && ordinal <= static_cast<int>(lines.size()) ? lines[ordinal - 1] : ShortStr();
      },
      static_cast<int32_t>(lines.size()), 1, 1, 80, 24, masterdata::ListColours{}, "Kalkulations-Gruppen",
      ordinal, 0);
  g.buttonCaptions[2].clear();
  if (g.resultCode == kGroupListPrintCode) return -2;
  const bool chosen =
      g.resultCode == masterdata::kBrowserChoose || g.resultCode == masterdata::kBrowserInsert;
  return chosen && ordinal >= 1 && ordinal <= static_cast<int32_t>(lines.size()) ? ordinal - 1 : -1;
}

// The position writer's number dialog, in the master kind last chosen for
// writing positions, as the caller's caption says.
// The position-write dialog when its option is on, otherwise an input line
// with the default answer.
bool AskMasterNumber(const ShortStr& caption, ShortStr& answer) {
  if (!documents::settings().UsePositionDialog) {
    const auto& input = documents::services().inputText;
    return input && input(caption, 18, answer);
  }
  foundation::ShortString<18> number(answer);
  bool alternative = false;
  const bool service = costingState().masterKind != documents::kArticlePosition;
  if (!documents::RunPositionWriteDialog(service, number, alternative, true)) return false;
  answer = number.str();
  return true;
}

ShortStr ChooseFromContentsDirectory(int kind) {
  masterdata::ShowContentsDirectory();
  return masterdata::TakeFirstMark(kind);
}

}  // namespace

void InstallMasterDataLookups() {
  auto& lookup = documents::masterLookup();
  lookup.findArticle = FindMasterArticle;
  lookup.findService = FindMasterService;
  lookup.findBom = FindMasterBom;
  lookup.findArticlesByEan = FindMasterArticlesByEan;
  lookup.contents = ReadContentsEntries;
  lookup.masterReadsEnded = EndCachedReads;
  lookup.letMasterWritersIn = LetMasterWritersIn;
  // No master file stays locked for a command while the user is asked.
  plat::setUserWaitHook(documents::PauseMasterReads);
  auto& pickers = costingServices().pickers;
  pickers.groupList = PickCostingGroup;
  pickers.takeFirstMark = masterdata::TakeFirstMark;
  pickers.askNumber = AskMasterNumber;
  pickers.contentsDirectory = ChooseFromContentsDirectory;
  pickers.pickArticle = [](plat::Component* owner, int kind) {
    ShortStr number;
    masterdata::PickArticleFromList(owner, kind, number);
    return number;
  };
  // The mask opens the article file itself, on the record just read.
  pickers.showArticleMask = [](plat::Component* owner, bool) { masterdata::ShowArticleMask(owner, true); };
}

std::optional<std::pair<uint8_t, foundation::Real48>> ContentsLabourGroup() {
  FileAccess file(MasterFile::Contents, masterdata::OpenContentsFile, masterdata::CloseContentsFile);
  IsamFileBlock* fb = file.block();
  if (!fb) return std::nullopt;
  masterdata::IsamRef ref = 0;
  masterdata::ContentsRecord record;
  foundation::IsamFindKey(fb, 1, ref, documents::kLabourGroupKey);
  if (foundation::IsamOK()) foundation::IsamGetRecord(fb, ref, record);
  if (!foundation::IsamOK()) {
    foundation::isamStatus().reset();
    return std::nullopt;
  }
  return std::make_pair(static_cast<uint8_t>(record.type), foundation::config().labourRates.rate2);
}

}  // namespace costing
