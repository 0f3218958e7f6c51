/*
 * Lets the user pick a file, either by typing a name or from a list of a directory's matches, and
 * also wraps the platform's open dialogs. A typed name with wildcards starts a loop: each round
 * reads one directory, runs the list form on it and then looks at the shared state to see whether
 * a file was taken or a neighbouring directory was asked for. The forms never change directory
 * themselves; they record the wish in that state and close as if cancelled. Index positions link
 * the forms to the listing, so the listing has to stay unchanged and alive while a form shows it.
 */
#include "output/tpdir3.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "forms/buttonaction.h"
#include "forms/msgdlg.h"
#include "forms/widvalues.h"
#include "platform/application.h"
#include "platform/io/application_hooks.h"
#include "platform/io/codepage.h"
#include "platform/filedialog.h"
#include "platform/io/messagebox.h"
#include "platform/io/paths.h"

namespace output {

namespace fs = std::filesystem;

namespace {

// Entries looked at before the wait window appears: the 101st one that is not hidden brings it up,
// whether or not it matches the mask.
constexpr size_t kWaitAbove = 100;

// Folds ASCII letters only ('a' 97 becomes 'A' 65). Accented letters of the window code page keep
// their bytes, so sorting and type-ahead treat their two cases as different.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Decides in ChooseWithEntry whether the typed text opens the list or is itself the answer.
bool HasWildcards(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Whether a typed name stands for itself rather than a name in the start
// directory.
bool IsAbsolute(std::string_view name) {
  // A drive prefix is enough: "C:FILE" counts as absolute just as "\FILE" and "/FILE" do, and is
  // not joined to the start directory.
  return (!name.empty() && IsSeparator(name[0])) || (name.size() >= 2 && name[1] == ':');
}

// Gives the list the name by which FindList looks it up; the two strings must stay the same.
forms::CtlDecl NamedList() {
  forms::CtlDecl l = forms::decl::List(0);
  l.name = "ListBox1";
  return l;
}

// Yields null when the form has no list of that name. The constructors use the result unchecked,
// so their declarations must contain NamedList().
plat::ListBox* FindList(plat::Form& f) {
  return dynamic_cast<plat::ListBox*>(f.findComponent("ListBox1"));
}

}  // namespace

// One state for the whole program: a nested or second chooser would overwrite the navigation
// result of the first.
Tpdir3State& tpdir3State() {
  static Tpdir3State state;
  return state;
}

// Lower-case letters are refused, so callers upper-case first. An empty name passes, which is why
// ChooseWithEntry tests for it separately.
bool IsAllowedTypedName(std::string_view name, bool longNames) {
  for (char c : name) {
    const bool plain = c == ' ' || c == '$' || c == '*' || c == '-' || c == '/' || (c >= '0' && c <= '9') ||
                       c == '?' || (c >= 'A' && c <= 'Z') || c == '_' || c == '~';
    const bool longOnly = c == '.' || c == ':' || c == '\\';
    if (!plain && !(longNames && longOnly)) return false;
  }
  return true;
}

bool MatchesFileMask(std::string_view name, std::string_view mask) {
  // Taken literally, "*.*" would demand a dot; this shortcut lets it match names such as README as
  // well.
  if (mask == "*.*" || mask == "*") return true;
  // Iterative glob with backtracking to the last star.
  size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || fold(mask[m]) == fold(name[n]))) {
      ++n, ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      // Remembers the star and lets it stand for nothing at first; the branch below lengthens it
      // when the rest fails to match.
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      // Gives the last star one more character and retries behind it. With "*.BMP" and "a.b.bmp"
      // the star first holds "a", fails at the second dot against 'M', then grows to "a.b", after
      // which ".bmp" fits.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && (mask[m] == '*' || (mask[m] == '.' && m + 1 == mask.size()))) ++m;
  // The name is used up here. Stars left in the mask may stand for nothing, and a final dot is
  // forgiven, so "README." matches README; anything else left over means no match.
  return m == mask.size();
}

// Accepts either separator at the end of the directory but adds a backslash itself. An empty
// directory gives the bare name, with no leading separator that would make it absolute.
std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return IsSeparator(directory.back()) ? directory + name : directory + "\\" + name;
}

// "C:\A\B\" gives "C:\A", "C:\A" gives "C:\" and "/usr" gives "/". A name without a separator
// comes back unchanged, and callers take an unchanged result to mean that there is no parent.
std::string ParentDirectory(const std::string& directory) {
  std::string d = directory;
  while (d.size() > 1 && IsSeparator(d.back()) && !(d.size() == 3 && d[1] == ':')) d.pop_back();
  const size_t cut = d.find_last_of("\\/");
  if (cut == std::string::npos) return d;
  // The root stays the root: "C:\" and "/" have no parent.
  if (cut == 0) return d.substr(0, 1);
  if (cut == 2 && d[1] == ':') return d.substr(0, 3);
  return d.substr(0, cut);
}

DirectoryListing ListDirectory(const std::string& directory, const std::string& mask) {
  DirectoryListing out;
  const std::string host = plat::ResolvePath(directory.empty() ? "." : directory);
  std::error_code ec;
  fs::directory_iterator it(host, fs::directory_options::skip_permission_denied, ec);
  if (ec) return out;  // a directory that cannot be entered counts as empty
  // Stays empty for short directories. Once created, the window lives until the function returns,
  // so it also covers the sorting.
  std::unique_ptr<TFWarten> wait;
  size_t seen = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden
    if (++seen > kWaitAbove && !wait) {
      wait = std::make_unique<TFWarten>(plat::Application::instance().mainForm());
      wait->show();
      ++tpdir3State().waitShown;
      // Lets the new window paint, since the loop below does not return to the event loop.
      plat::ProcessMessages();
    }
    // The mask is compared with the converted name, so '?' stands for one umlaut and not for one
    // of its two UTF-8 bytes. The disk bytes are kept beside it because paths are built from them.
    const DirEntry e{plat::Utf8ToCp1252(name), name};
    // A separate error code, so that one entry whose type cannot be read is merely left out and
    // does not end the whole scan.
    std::error_code tec;
    if (it->is_directory(tec))
      out.subdirectories.push_back(e);
    else if (it->is_regular_file(tec) && MatchesFileMask(e.shown, mask))
      out.files.push_back(e);
  }
  auto byName = [](const DirEntry& a, const DirEntry& b) { return Upper(a.shown) < Upper(b.shown); };
  std::sort(out.subdirectories.begin(), out.subdirectories.end(), byName);
  std::sort(out.files.begin(), out.files.end(), byName);
  // Only the root has nothing after its root part, so "/" gets no ".." entry. It is inserted after
  // the sort to keep it first.
  if (fs::path(host).has_relative_path() || fs::absolute(host, ec).has_relative_path())
    out.subdirectories.insert(out.subdirectories.begin(), DirEntry{"..", ".."});
  return out;
}

// ---- forms ------------------------------------------------------------------------------

const forms::FormDecl& TFDatei::Declaration() {
  using namespace forms::decl;
  // The tag 101 and the length 79 are repeated in ChooseWithEntry's BindString call; change them
  // together.
  static const forms::FormDecl d{"TFDatei",
                                 "Dateioperationen",
                                 0,
                                 0,
                                 plat::FormBorder::Dialog,
                                 {Field(101, "Dateiname", forms::pftString, {.maxLength = 79}),
                                  Button(1, "&Ok", true), Button(2, "&Abbruch")}};
  return d;
}
TFDatei::TFDatei(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

const forms::FormDecl& TFAuswahl::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d = [] {
    forms::FormDecl f{"TFAuswahl", "Bitte w\xE4hlen Sie eine Datei", 480, 330, plat::FormBorder::Dialog, {}};
    auto at = [](forms::CtlDecl c, plat::Rect r) {
      c.bounds = r;
      return c;
    };
    // The caption of the back button is split into two literals because a hex escape swallows
    // every hex digit that follows: "\xFCck" would read the 'c' as part of the number. The names
    // given to the buttons are the keys for the lookups in the constructor and in LayoutList.
    f.controls = {
        at(Field(105, "Pfad:", forms::pftString, {.maxLength = 255, .readOnly = true}), {60, 8, 470, 30}),
        at(NamedList(), {8, 40, 360, 290}),
        at(Field(102, "Such:", forms::pftString, {.maxLength = 80, .readOnly = true}), {60, 298, 360, 320}),
        at(Button(1, "&Ok", true, "BtnOk"), {370, 40, 470, 66}),
        at(Button(2, "&Abbruch", false, "BtnAbbruch"), {370, 72, 470, 98}),
        at(Button(0, "&Verz", false, "BtnVerz"), {370, 104, 470, 130}),
        at(Button(0,
                  "&Zur\xFC"
                  "ck",
                  false, "BtnZurueck"),
           {370, 136, 470, 162}),
        at(Button(0, "Z&eigen", false, "BtnZeigen"), {370, 168, 470, 194}),
    };
    return f;
  }();
  return d;
}

// Keeps a reference to the listing, not a copy, so the caller's listing must outlive the form.
// List rows and listing.files share the same order, which lets a row index serve as a file index.
TFAuswahl::TFAuswahl(plat::Component* owner, const std::string& directory, const std::string& mask,
                     const DirectoryListing& listing)
    : TEntryForm(owner, Declaration()), listing_(listing), directory_(directory) {
  EnterAsTab = false;
  Tpdir3State& s = tpdir3State();
  List = FindList(*this);
  std::vector<std::string> names;
  for (const auto& f : listing.files) names.push_back(f.shown);
  List->setItems(names);
  List->setItemIndex(0);
  List->OnDblClick = [this](plat::Control&) { OkAction(); };
  if (auto* f = FieldByTag(105)) f->setText(plat::Utf8ToCp1252(JoinPath(directory, mask)));
  // The ".." entry alone does not justify the subdirectory button; going up has its own button.
  const bool realSubdirs = std::any_of(listing.subdirectories.begin(), listing.subdirectories.end(),
                                       [](const DirEntry& e) { return e.name != ".."; });
  if (auto* b = dynamic_cast<plat::Control*>(findComponent("BtnVerz"))) b->setVisible(realSubdirs);
  // ParentDirectory returns the root unchanged, so a difference means there is somewhere to go up
  // to.
  const bool belowRoot = ParentDirectory(directory) != directory;
  if (auto* b = dynamic_cast<plat::Control*>(findComponent("BtnZurueck")))
    b->setVisible(s.level > 0 || (s.longNames && belowRoot));
  if (auto* b = dynamic_cast<plat::Control*>(findComponent("BtnZeigen"))) b->setVisible(bool(s.showRoutine));
  forms::OnNamedButton(*this, "BtnVerz", [this] {
    if (listing_.subdirectories.empty()) {
      forms::ShowInfoCentered(this, "Es stehen keine Unterverzeichnisse zur Verf\xFCgung");
      return;
    }
    auto verz = std::make_unique<TFVerz>(this, listing_.subdirectories);
    TFVerz* v = verz.get();
    // TFVerz writes its choice here from its destructor, as the form no longer exists when the
    // answer is read. The variable has to outlive the run; -1 means nothing was chosen.
    int chosen = -1;
    v->OnDestroyChosen = &chosen;
    const bool ok = forms::ExecuteForm(std::move(verz));  // the form is gone after this statement
    if (!ok || chosen < 0) return;
    Tpdir3State& st = tpdir3State();
    const DirEntry& e = listing_.subdirectories[static_cast<size_t>(chosen)];
    if (e.name == "..") {
      st.navigation = 2;
      // The level counts steps below the start directory. It can drop below zero with long names,
      // where going up past the start is offered.
      --st.level;
    } else {
      st.navigation = 1;
      ++st.level;
      st.subdirectory = e.name;
    }
    // Closes the list without a file; PickFileInDirectory then returns an empty path and its
    // caller acts on the navigation value set above.
    CancelAction();
  });
  forms::OnNamedButton(*this, "BtnZurueck", [this] {
    Tpdir3State& st = tpdir3State();
    --st.level;
    st.navigation = 2;
    CancelAction();
  });
  forms::OnNamedButton(*this, "BtnZeigen", [this] {
    const int i = List->itemIndex();
    if (tpdir3State().showRoutine && i >= 0)
      tpdir3State().showRoutine(JoinPath(directory_, listing_.files[static_cast<size_t>(i)].name));
  });
  LayoutList();
  List->setFocus();
}

// Sizes the list for its contents first and places the buttons afterwards, because their position
// is derived from the list's final edges.
void TFAuswahl::LayoutList() {
  int widest = 0;
  for (const auto& f : listing_.files) widest = std::max(widest, List->textWidth(f.shown));
  // The 15 keep neighbouring columns apart; 100 stands in when no name has any width, so the
  // divisions below never see a zero.
  const int colWidth = widest > 0 ? widest + 15 : 100;
  List->setColumnWidth(colWidth);
  const int count = static_cast<int>(listing_.files.size());
  const int rows = std::max(1, (List->height() - 4) / List->itemHeight());
  // Rounds up: 25 files at 12 rows per column give (25 + 11) / 12 = 3 columns.
  const int needed = std::max(1, (count + rows - 1) / rows);
  const int fit = std::max(1, (List->width() - 4) / colWidth);
  if (needed < fit) List->setWidth(needed * colWidth + 4);
  if (needed == 1 && count * List->itemHeight() < 240) List->setHeight(240);
  // The visible buttons stand in a panel right of the list, stacked and
  // centred on it.
  std::vector<plat::Control*> buttons;
  for (const char* n : {"BtnOk", "BtnAbbruch", "BtnVerz", "BtnZurueck", "BtnZeigen"})
    if (auto* b = dynamic_cast<plat::Control*>(findComponent(n)); b && b->visible()) buttons.push_back(b);
  const int step = 32, total = static_cast<int>(buttons.size()) * step;
  // With a list 250 high and three visible buttons the stack takes 96, so it starts 77 below the
  // list's top. A stack taller than the list starts level with it.
  int y = List->top() + std::max(0, (List->height() - total) / 2);
  const int x = List->left() + List->width() + 10;
  for (auto* b : buttons) {
    b->setBounds(x, y, 100, 26);
    y += step;
  }
  const auto* search = dynamic_cast<plat::Control*>(FieldByTag(102));
  // The width covers the buttons, a minimum of 320 and the search field, whichever reaches
  // furthest right. The height only grows.
  setClientSize(std::max({x + 100 + 8, 320, search ? search->left() + search->width() + 8 : 0}),
                std::max(clientHeight(), List->top() + List->height() + 40));
  if (auto* f = FieldByTag(105)) f->setWidth(clientWidth() - 8 - f->left());
}

void TFAuswahl::ShowPrefix() {
  if (auto* f = FieldByTag(102)) f->setText(Prefix);
}

bool TFAuswahl::onKeyPreviewChar(plat::CharEvent& e) {
  // Through unsigned char, so that umlauts, negative where char is signed, are not taken for
  // control characters.
  const unsigned char c = static_cast<unsigned char>(e.ch);
  if (c < 32 || activeControl() != List) return false;
  Prefix += Upper(std::string(1, e.ch));
  ShowPrefix();
  const auto items = List->items();
  // The first character searches the whole list. Later ones go on from the current row, as the
  // names are sorted and a longer prefix cannot first match earlier: with ABC, ABD and AC, typing
  // "ABD" selects rows 0, 0 and 1. Without a match the selection stays, but the character remains
  // in the prefix.
  const int from = Prefix.size() == 1 ? 0 : std::max(0, List->itemIndex());
  for (int i = from; i < static_cast<int>(items.size()); ++i) {
    if (Upper(items[static_cast<size_t>(i)]).rfind(Prefix, 0) == 0) {
      List->setItemIndex(i);
      break;
    }
  }
  e.handled = true;
  return true;
}

bool TFAuswahl::onKeyPreview(plat::KeyEvent& e) {
  if (activeControl() == List) {
    switch (e.vk) {
      case plat::VK_DELETE:
        // Takes back the last typed character only; the selected row stays where it is.
        if (!Prefix.empty()) Prefix.pop_back();
        ShowPrefix();
        return true;
      case plat::VK_PRIOR:
      case plat::VK_NEXT:
      case plat::VK_UP:
      case plat::VK_DOWN:
      case plat::VK_LEFT:
      case plat::VK_RIGHT:
      case plat::VK_HOME:
      case plat::VK_END:
        // The user moves the selection by hand, so the next typed character starts a new search.
        // Returning false leaves the key to the list, which still has to move.
        Prefix.clear();
        ShowPrefix();
        return false;
      case plat::VK_RETURN:
        OkAction();
        return true;
      default:
        break;
    }
  }
  return TEntryForm::onKeyPreview(e);
}

void TFAuswahl::OkAction() {
  Chosen = List->itemIndex();
  // Clears any navigation wish, since PickFileInDirectory accepts the chosen row only when this is
  // 0.
  tpdir3State().navigation = 0;
  TEntryForm::OkAction();
}

const forms::FormDecl& TFVerz::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d{
      "TFVerz", "Verzeichniswahl",        0,
      0,        plat::FormBorder::Dialog, {NamedList(), Button(1, "&Ok", true), Button(2, "&Abbruch")}};
  return d;
}

TFVerz::TFVerz(plat::Component* owner, const std::vector<DirEntry>& subdirectories)
    : TEntryForm(owner, Declaration()) {
  EnterAsTab = false;
  List = FindList(*this);
  std::vector<std::string> names;
  for (const auto& d : subdirectories) names.push_back(d.shown);
  List->setItems(names);
  List->setItemIndex(0);
  List->OnDblClick = [this](plat::Control&) { OkAction(); };
}

// Runs for every way the form ends. After a cancel Chosen is still -1, so the receiver learns that
// nothing was picked.
TFVerz::~TFVerz() {
  if (OnDestroyChosen) *OnDestroyChosen = Chosen;
}

void TFVerz::OkAction() {
  Chosen = List->itemIndex();
  TEntryForm::OkAction();
}

bool TFVerz::onKeyPreview(plat::KeyEvent& e) {
  if (e.vk == plat::VK_RETURN) {
    OkAction();
    return true;
  }
  return TEntryForm::onKeyPreview(e);
}

const forms::FormDecl& TFWarten::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d{
      "TFWarten",
      "Bitte warten ...",
      0,
      0,
      plat::FormBorder::Dialog,
      {Text("Bitte warten Sie einen Moment. Die Dokumentliste wird erstellt ...")}};
  return d;
}
TFWarten::TFWarten(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

// ---- the choosers ------------------------------------------------------------------------

std::string PickFileInDirectory(const std::string& directory, const std::string& mask, bool showDirectories) {
  Tpdir3State& s = tpdir3State();
  // Must be reset before the early returns. A leftover 1 or 2 would make the loop in
  // ChooseWithEntry change directory again although no list was shown.
  s.navigation = 0;
  if (showDirectories && !DirectoryAvailable(directory)) return {};
  const DirectoryListing listing = ListDirectory(directory, mask);
  // Without a matching file no list appears. The caller sees an empty path with navigation 0 and
  // returns to the name entry.
  if (listing.files.empty()) return {};
  auto form = std::make_unique<TFAuswahl>(plat::Application::instance().mainForm(), directory, mask, listing);
  TFAuswahl* f = form.get();
  // The form survives this run, so Chosen can be read from it before it is freed.
  const bool ok = f->ExecuteKeep();
  const int chosen = f->Chosen;
  form.reset();
  if (!ok || chosen < 0 || s.navigation != 0) return {};
  // Full names always: a mask's extension is no extension of the name.
  return JoinPath(directory, listing.files[static_cast<size_t>(chosen)].name);
}

namespace {

// The outer loop asks for a name until there is a plain name, a picked file, an empty entry or a
// cancel. The output is written only when kChoiceMade is returned.
uint8_t ChooseWithEntry(std::string directory, const std::string& defaultName, const std::string& caption,
                        std::string& chosen) {
  Tpdir3State& s = tpdir3State();
  std::string name = defaultName;
  for (;;) {
    auto form = std::make_unique<TFDatei>(plat::Application::instance().mainForm());
    if (!caption.empty()) form->setCaption(caption);
    form->BindString(101, name, 79);
    if (!forms::ExecuteForm(std::move(form))) return kChoiceCancelled;
    name = Upper(name);
    if (!IsAllowedTypedName(name, s.longNames)) {
      // Disallowed characters bring the entry back blank, without a message.
      name.clear();
      continue;
    }
    if (name.empty()) return kChoiceEmptyName;
    if (!HasWildcards(name)) {
      chosen = IsAbsolute(name) ? name : JoinPath(directory, name);
      return kChoiceMade;
    }
    // Each wildcard entry starts again from the original directory, however far an earlier round
    // had moved.
    std::string dir = directory;
    std::string file;
    s.level = 0;
    for (;;) {
      // The typed name serves as the mask in every directory visited. Leaving the list without a
      // choice ends this loop with an empty file, and the outer loop asks again with the mask
      // still in the field.
      file = PickFileInDirectory(dir, name, true);
      if (s.navigation == 1)
        dir = JoinPath(dir, s.subdirectory);
      else if (s.navigation == 2)
        dir = ParentDirectory(dir);
      else
        break;
    }
    if (!file.empty()) {
      chosen = file;
      return kChoiceMade;
    }
  }
}

}  // namespace

uint8_t ChooseFileOrName(std::string startDirectory, const std::string& defaultName, std::string& chosen) {
  return ChooseWithEntry(std::move(startDirectory), defaultName, {}, chosen);
}

// The mask is offered as the default name, so confirming it unchanged opens the list, while typing
// a plain name skips it.
uint8_t ChooseFile(const std::string& startDirectory, const std::string& mask, const std::string& caption,
                   std::string& chosen) {
  return ChooseWithEntry(startDirectory, mask, caption, chosen);
}

// Captions and patterns alternate between bars, and a semicolon separates the patterns within one
// entry.
const char* const kPictureFilter =
    "Alle Grafiken (*.bmp;*.wmf;*.emf;*.jpg;*.jpeg;*.tif)|*.BMP;*.WMF;*.EMF;*.JPG;*.JPEG;*.TIF|Bitmaps "
    "(*.BMP)|*.BMP|Metadateien (*.WMF)|*.WMF|Erweiterte Metadateien (*.EMF)|*.EMF|JPEG Bilddatei "
    "(*.JPG)|*.JPG|JPEG Bilddatei (*.JPEG)|*.JPEG|Tagged Image File (*.TIF)|*.TIF";

std::string ChooseFileByOpenDialogEx(const std::string& initialDirectory, const std::string& description,
                                     const std::string& extension, int filterIndex) {
  plat::FileDialogRequest r;
  r.mode = plat::FileDialogMode::Open;
  r.directory = plat::ResolvePath(initialDirectory);
  // The extension comes without its dot: "Text" and "txt" give "Text (*.txt)|*.txt".
  r.filter = description + " (*." + extension + ")|*." + extension;
  r.filterIndex = filterIndex;
  return plat::showFileDialog(r).value_or("");
}

std::string ChooseFileByOpenDialog(const std::string& initialDirectory, const std::string& description,
                                   const std::string& extension) {
  return ChooseFileByOpenDialogEx(initialDirectory, description, extension, 1);
}

int ChoosePictureFile(plat::Component* owner, const std::string& initialDirectory, const std::string& title,
                      std::string& fileName) {
  plat::FileDialogRequest r;
  r.mode = plat::FileDialogMode::OpenPicture;
  r.title = plat::Cp1252ToUtf8(title);
  r.directory = plat::ResolvePath(initialDirectory);
  r.filter = kPictureFilter;
  const plat::FileDialogResult chosen = plat::showFileDialog(r);
  fileName = chosen.value_or("");
  // An empty path counts as cancelled, just like no result at all.
  return chosen && !chosen->empty() ? 0 : 2;
}

std::string FindFirstMatchingFile(const std::string& pathMask) {
  const size_t cut = pathMask.find_last_of("\\/");
  // The directory part keeps its separator so that it can be put back before the found name:
  // "C:\DATA\*.TXT" splits into "C:\DATA\" and "*.TXT".
  const std::string dir = cut == std::string::npos ? std::string() : pathMask.substr(0, cut + 1);
  const std::string mask = cut == std::string::npos ? pathMask : pathMask.substr(cut + 1);
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(plat::ResolvePath(dir.empty() ? "." : dir), ec), end; !ec && it != end;
       it.increment(ec))
    if (MatchesFileMask(plat::Utf8ToCp1252(it->path().filename().string()), mask))
      names.push_back(it->path().filename().string());
  // With no match, or an unreadable directory, the caller gets its own mask back and not an empty
  // string.
  if (names.empty()) return pathMask;
  // The system lists entries in no fixed order; taking the smallest name by byte value makes the
  // result repeatable.
  return dir + *std::min_element(names.begin(), names.end());
}

// The short form of a path is the path itself.
std::string FindFirstMatchingFileShort(const std::string& pathMask) {
  return FindFirstMatchingFile(pathMask);
}

bool DirectoryAvailable(std::string path) {
  // The separator stays on "/" and "C:\", where removing it would change the meaning of the path.
  if (path.size() > 1 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == ':')) path.pop_back();
  const std::string host = plat::ResolvePath(path);
  // Execute permission on a directory is the right to enter it; existing is not enough.
  return plat::DirectoryExists(host) && ::access(host.c_str(), X_OK) == 0;
}

bool AskOkCancel(const std::string& oemText) {
  // Noted before the box opens and takes the focus, so that it can be handed back afterwards.
  plat::Control* focus = plat::Application::instance().focusedControl();
  const plat::ModalResult r = plat::MessageBox::showOem(focus, oemText, "", plat::MessageType::Confirm,
                                                        plat::MessageButtons::OkCancel);
  plat::ProcessMessages();
  if (focus) focus->setFocus();
  return r == plat::ModalResult::Cancel;
}

}  // namespace output
