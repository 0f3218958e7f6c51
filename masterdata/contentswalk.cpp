// The walk through the contents directory down to a list of services or
// articles.

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "masterdata/articlefile.h"
#include "masterdata/browserform.h"
#include "masterdata/contentsfile.h"
#include "masterdata/servicefile.h"
#include "platform/application.h"

namespace masterdata {

using foundation::ShortStr;

namespace {

constexpr char kServiceHeader[] =
    "Leistung-Nr.        ! Bezeichnung                                     !Preis";
constexpr char kSearchKeyHeader[] =
    "Suchbegriff         ! Bezeichnung                                     !Preis";
constexpr char kArticleHeader[] =
    "Artikel-Nr.       ! Bezeichnung                              ! EK     ! VK";

plat::Component* MainWindow() {
  return plat::Application::instance().mainForm();
}

BrowserLineCallback ServiceLine() {
  return [](int index, const std::vector<BrowserEntry>& page) {
    const IsamRef ref = page[index - 1].ref;
    browserGlobals().normalAttribute = IsMarked(1, ref) ? ListColours::marked : ListColours::normal;
    return FormatServiceListLine(ref);
  };
}

// A list of services or articles over the range (or the whole file).
void ShowEntryList(int listNumber, const ShortStr& caption, bool ranged, int keyNumber) {
  auto& g = browserGlobals();
  g.longTextAvailable = true;
  g.longTextHook = listNumber == 1 ? BrowserLongTextHook(LoadServiceTextForEntry) : ShowArticleHitDetails;
  ShortStr key;
  ShowBrowserListMain(listNumber == 1 ? ServiceLine() : ArticleListCallback(1, true), 1, 2, 80, 24,
                      ListColours{}, caption, key, listNumber == 1 ? ServiceFileBlock() : ArticleFileBlock(),
                      listNumber, ranged, keyNumber);
  g.longTextAvailable = false;
}

// The whole service file, by number (22) or by search key (23).
void ShowAllServices(int command) {
  auto& g = browserGlobals();
  const bool bySearchKey = command == 23;
  contentsState().serviceSearchKeyColumn = bySearchKey;
  g.headerText = bySearchKey ? kSearchKeyHeader : kServiceHeader;
  ShowEntryList(1, "", false, bySearchKey ? 2 : 1);
  if (!bySearchKey) return;
  // The marks carry service numbers, whatever the list was ordered by.
  auto& marks = g.markLists[1];
  for (int i = 0; i < marks.count; ++i) {
    ServiceRecord record;
    foundation::IsamGetRecord(ServiceFileBlock(), marks.slots[i].ref, record);
    if (foundation::IsamOK()) marks.slots[i].key = record.header.key.str();
  }
}

// Shows the entry in the record buffer; true when the walk ends.
bool ShowEntry() {
  auto& g = browserGlobals();
  for (;;) {
    const ContentsRecord entry = contentsState().record;
    const ShortStr caption = "Unterverzeichnis: " + entry.title.str();
    g.startKey = entry.fromKey.str();
    g.endKey = entry.toKey.str();
    switch (entry.type) {
      case kContentsDirectory: {
        ShortStr chosen;
        const int code =
            ShowContentsList(MainWindow(), caption, entry.fromKey.str(), entry.toKey.str(), "", 1, chosen);
        if (code != 9 || foundation::TrimBlanks(chosen).empty()) return false;
        ReadContentsEntry(chosen);
        continue;
      }
      case kContentsServices:
        g.headerText = kServiceHeader;
        ShowEntryList(1, caption, true, 1);
        return g.markLists[1].count > 0;
      case kContentsArticles:
        g.headerText = kArticleHeader;
        ShowEntryList(2, caption, true, 1);
        return g.markLists[2].count > 0;
      default:
        return false;
    }
  }
}

}  // namespace

int ShowContentsList(plat::Component* owner, const ShortStr& caption, const ShortStr& fromKey,
                     const ShortStr& toKey, const ShortStr& resumeKey, int resumeRow, ShortStr& chosen) {
  auto& g = browserGlobals();
  g.startKey = fromKey;
  g.endKey = toKey;
  if (!resumeKey.empty()) {
    g.resumePosition = true;
    g.savedKey = resumeKey;
    g.savedRow = resumeRow;
  }
  ShowBrowserList(
      owner,
      [](int index, const std::vector<BrowserEntry>& page) {
        return FormatContentsListLine(page[index - 1].ref);
      },
      1, 2, 80, 24, ListColours{}, caption, chosen,
      foundation::masterDataGlobals()[foundation::MasterFile::Contents].fileBlock, 0, true, 1);
  g.resumePosition = false;
  return g.resultCode;
}

namespace {

// The directory's levels, entry by entry, until the user ends it or marks
// what the position takes.
void WalkContents() {
  auto& state = contentsState();
  for (;;) {
    ShortStr chosen;
    const int code = ShowContentsList(MainWindow(), "Inhaltsverzeichnis der Leistungen/Artikel", "++++++++",
                                      ShortStr(8, '\xFF'), state.topKey, state.topRow, chosen);
    state.topKey = browserGlobals().savedKey;
    state.topRow = browserGlobals().savedRow;
    if (code == kBrowserEnd) break;
    if (code == 22 || code == 23) {
      ShowAllServices(code);
      break;
    }
    if (code == 24) {
      ShortStr number;
      SearchServiceText(MainWindow(), true, "", number);
      break;
    }
    state.key = chosen;
    if (!FindContentsEntry(chosen)) break;
    ReadContentsEntry(chosen);
    if (ShowEntry()) break;
  }
}

}  // namespace

void ShowContentsDirectory() {
  auto& state = contentsState();
  state.serviceSearchKeyColumn = false;
  OpenServiceFile();
  OpenArticleFile();
  if (!OpenContentsFile()) return;
  // A damaged entry met on the way is told where the walk was started; the
  // files are closed first, as at the walk's end.
  const auto closeFiles = [] {
    CloseContentsFile();
    ReleaseServiceFile();
    ReleaseArticleFile();
  };
  try {
    WalkContents();
  } catch (const foundation::EIsam&) {
    closeFiles();
    throw;
  }
  closeFiles();
}

}  // namespace masterdata
