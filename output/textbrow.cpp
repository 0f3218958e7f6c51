/*
 * Shows a text file in a read-only window with search, go to line and copy. ShowTextFile creates
 * the form, and Open measures the first lines, picks the font and only then hands the file to the
 * viewer. That order matters because the viewer's Cp437Font flag decides whether a loaded line is
 * converted to the window code page or keeps its bytes. Drawing and searching follow the same
 * flag, so it must agree with the lines already loaded. Line and column numbers count from 0
 * inside and from 1 for the user.
 */
#include "output/textbrow.h"

#include <algorithm>
#include <array>
#include <functional>

#include "forms/buttonaction.h"
#include "forms/msgdlg.h"
#include "forms/widvalues.h"
#include "foundation/shortstr.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/io/file.h"
#include "platform/io/messagebox.h"
#include "platform/io/paths.h"
#include "platform/windowframe.h"

namespace output {

namespace {

constexpr int kWidth = 640, kHeight = 440, kButtonsHeight = 60;
const char* const kAnsiFontName = "Courier New";
const char* const kOemFontName = "Terminal";

// Upper case of window code page letters (ASCII and the Latin-1 letters).
const std::array<unsigned char, 256>& FoldTable() {
  // Lower and upper case lie 32 apart in both ranges, so 0xE4 becomes 0xC4. 0xF7 is the division
  // sign and stays, as do 0xDF and 0xFF, which have no capital in Latin-1.
  static const std::array<unsigned char, 256> t = [] {
    std::array<unsigned char, 256> a{};
    for (int c = 0; c < 256; ++c) {
      a[c] = static_cast<unsigned char>(c);
      if (c >= 'a' && c <= 'z') a[c] = static_cast<unsigned char>(c - 32);
      if (c >= 0xE0 && c <= 0xFE && c != 0xF7) a[c] = static_cast<unsigned char>(c - 32);
    }
    return a;
  }();
  return t;
}

}  // namespace

TextBrowState& textBrowState() {
  static TextBrowState state;
  return state;
}

// The limits depend on the screen: at 800 pixels and 96 pixels per inch a line of 100 characters
// needs the font and one of 99 does not. Widths not named here keep the normal font whatever the
// length.
bool WantsCp437Font(int longest, const plat::ScreenInfo& s) {
  if (s.width == 640) return longest > 80;
  if (s.width == 800) return longest > (s.pixelsPerInch == 96 ? 99 : 80);
  if (s.width == 1024 && s.pixelsPerInch == 120) return longest > 102;
  return false;
}

void StripQueueControlCodes(char* b, int& length) {
  int out = 0;
  // Works in place because out never passes i. The bytes 2, x, y, z, 'A', 0, q, 'B' become "AB".
  // The bytes belonging to a code are skipped unread, so a 0 or 2 among them does not start
  // another code. A code cut off by the line's end just carries i past length and ends the loop.
  for (int i = 0; i < length;) {
    if (b[i] == 0) {
      i += 2;
    } else if (b[i] == 2) {
      i += 4;
    } else {
      b[out++] = b[i++];
    }
  }
  length = out;
  // When nothing was removed this writes to b[length], so the buffer must have room for one byte
  // more than the text.
  b[out] = '\0';
}

int LongestOfFirstLines(const std::string& path) {
  plat::File f;
  if (!f.open(path, plat::OpenMode::Read)) return 0;
  // The first 16384 bytes are enough for an estimate. The lengths are those of the raw bytes,
  // before LineLoaded strips anything.
  std::string head(16384, '\0');
  const int64_t got = f.readUpTo(0, head.data(), head.size());
  if (got <= 0) return 0;
  head.resize(static_cast<size_t>(got));
  int longest = 0, lines = 0, len = 0;
  for (size_t i = 0; i < head.size() && lines < 11; ++i) {
    if (head[i] == '\r' || head[i] == '\n') {
      // CR LF is one line end; a CR or LF alone is one as well.
      if (head[i] == '\r' && i + 1 < head.size() && head[i + 1] == '\n') ++i;
      longest = std::max(longest, len);
      len = 0;
      ++lines;
    } else {
      ++len;
    }
  }
  // A last line without a line end, or one cut by the read limit, still counts.
  if (lines < 11) longest = std::max(longest, len);
  return longest;
}

// ---- the viewer ------------------------------------------------------------------

void TBrowserViewer::LineLoaded(char* buffer, int capacity, int& length) {
  // Strip first: the codes are recognised by their raw byte values, which hold only before the
  // conversion.
  StripQueueControlCodes(buffer, length);
  if (!Cp437Font)
    for (int i = 0; i < length; ++i) buffer[i] = foundation::OemToAnsiChar(buffer[i]);
}

// With the flag set the line still holds code page 437 bytes, which need their own drawing call
// with the cell width given.
void TBrowserViewer::DrawRun(plat::Canvas& canvas, int x, int y, std::string_view text) {
  if (Cp437Font)
    canvas.textOutFixedCp437(x, y, text, CharWidth());
  else
    forms::TWidTextFileViewer::DrawRun(canvas, x, y, text);
}

bool TBrowserViewer::Find(const FindOptions& o) {
  if (o.text.empty() || LineCount() == 0) return false;
  std::string pattern = o.text;
  // Lines shown in the code page 437 font keep their bytes.
  if (Cp437Font)
    for (char& c : pattern) c = foundation::AnsiToOemChar(c);
  const auto& fold = FoldTable();
  auto same = [&](char a, char b) {
    return o.matchCase ? a == b : fold[static_cast<unsigned char>(a)] == fold[static_cast<unsigned char>(b)];
  };
  // The searcher keeps iterators into pattern, so pattern must neither change nor go out of scope
  // while it is used.
  const std::default_searcher searcher(pattern.begin(), pattern.end(), same);
  // Searching backwards starts at the selection's start, so the hit just selected is not found
  // again.
  const forms::ViewerPos from = HasSelection() && o.backwards ? SelStart() : Caret();
  if (!o.backwards) {
    // Only the first line is searched from the caret's column, later ones from their start. The
    // search stops at the last line without wrapping round, and a match cannot span two lines.
    for (int32_t l = from.line; l < LineCount(); ++l) {
      std::string_view t = LineText(l);
      // The caret may stand beyond the line's end; unclamped, the start iterator would lie outside
      // the text.
      const size_t start = l == from.line ? std::min<size_t>(from.col, t.size()) : 0;
      auto it = std::search(t.begin() + static_cast<std::ptrdiff_t>(start), t.end(), searcher);
      if (it != t.end()) {
        const int32_t c = static_cast<int32_t>(it - t.begin());
        SetSelection(l, c, l, c + static_cast<int32_t>(pattern.size()), false);
        return true;
      }
    }
    return false;
  }
  for (int32_t l = from.line; l >= 0; --l) {
    std::string_view t = LineText(l);
    // On the first line a hit must end at or before the start position, since the text is cut
    // there.
    const size_t end = l == from.line ? std::min<size_t>(from.col, t.size()) : t.size();
    std::string_view part = t.substr(0, end);
    auto last = part.end();
    // Keeps the last hit of the line. Going on from it + 1 also finds overlapping ones: "aa" in
    // "aaa" is reported at column 1. The pattern is not empty, so it + 1 is at most the end.
    for (auto it = std::search(part.begin(), part.end(), searcher); it != part.end();
         it = std::search(it + 1, part.end(), searcher))
      last = it;
    if (last != part.end()) {
      const int32_t c = static_cast<int32_t>(last - part.begin());
      SetSelection(l, c, l, c + static_cast<int32_t>(pattern.size()), true);
      return true;
    }
  }
  return false;
}

// ---- the browser form ------------------------------------------------------------

const forms::FormDecl& TTEXTBROW::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d = [] {
    forms::FormDecl f{"TTEXTBROW", "Textbrowser", kWidth, kHeight, plat::FormBorder::Sizeable, {}};
    const char* captions[] = {"&Ende", "&Hilfe", "&Suchen", "&Gehe zu", "&Markieren", "&Clipboard"};
    const int tags[] = {1, 11, 0, 0, 0, 0};
    // The constructor and onResize look the buttons up by these names, so a change here must be
    // made there too.
    const char* names[] = {"BtnEnde", "BtnHilfe", "BtnSuchen", "BtnGehezu", "BtnMarkieren", "BtnClipboard"};
    for (int i = 0; i < 6; ++i) {
      forms::CtlDecl b = Button(tags[i], captions[i], false, names[i]);
      // Buttons are 84 wide at a pitch of 90: the sixth runs from 458 to 542 and fits the width of
      // 640.
      b.bounds = plat::Rect{8 + i * 90, kHeight - 32, 8 + i * 90 + 84, kHeight - 8};
      f.controls.push_back(b);
    }
    forms::CtlDecl line = Label("Zeile   :", 0, "LabelZeile");
    line.bounds = plat::Rect{8, kHeight - 56, 160, kHeight - 40};
    forms::CtlDecl col = Label("Spalte :", 0, "LabelSpalte");
    col.bounds = plat::Rect{170, kHeight - 56, 320, kHeight - 40};
    f.controls.push_back(line);
    f.controls.push_back(col);
    return f;
  }();
  return d;
}

TTEXTBROW::TTEXTBROW(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  Viewer = new TBrowserViewer(this);
  Viewer->setParent(this);
  Viewer->setName("Viewer");
  Viewer->FixedFont().SetName(kAnsiFontName);
  Viewer->setBounds(plat::Rect{0, 0, clientWidth(), clientHeight() - kButtonsHeight});
  // The names must stay those of Declaration, as the status handler and onResize use both labels
  // directly.
  LineLabel = dynamic_cast<plat::Label*>(findComponent("LabelZeile"));
  ColumnLabel = dynamic_cast<plat::Label*>(findComponent("LabelSpalte"));
  Viewer->OnShowStatus = [this](forms::TWidBaseViewer&, int32_t line, int32_t col) {
    LineLabel->setText("Zeile   : " + std::to_string(line + 1));
    ColumnLabel->setText("Spalte : " + std::to_string(col + 1));
  };
  forms::OnNamedButton(*this, "BtnSuchen", [this] { SearchText(); });
  forms::OnNamedButton(*this, "BtnGehezu", [this] { GotoLine(); });
  forms::OnNamedButton(*this, "BtnMarkieren", [this] {
    Viewer->SelectAll();
    Viewer->setFocus();
  });
  forms::OnNamedButton(*this, "BtnClipboard", [this] {
    Viewer->CopyToClipboard();
    Viewer->setFocus();
  });
  // The text is what the user came for: the paging keys work from the start.
  setActiveControl(Viewer);
}

void TTEXTBROW::onResize() {
  TEntryForm::onResize();
  if (!Viewer) return;
  // In a window hardly taller than the button strip the viewer keeps 20 pixels: a client height of
  // 70 gives 20, not 10.
  Viewer->setBounds(plat::Rect{0, 0, clientWidth(), std::max(20, clientHeight() - kButtonsHeight)});
  for (const char* n : {"BtnEnde", "BtnHilfe", "BtnSuchen", "BtnGehezu", "BtnMarkieren", "BtnClipboard"})
    if (auto* b = dynamic_cast<plat::Control*>(findComponent(n))) b->setTop(clientHeight() - 32);
  LineLabel->setTop(clientHeight() - 56);
  ColumnLabel->setTop(clientHeight() - 56);
}

// Flag and font name change together: the flag says which code page the lines hold, and the font
// has to match it.
void TTEXTBROW::UseCp437Font(bool on) {
  Viewer->Cp437Font = on;
  Viewer->FixedFont().SetName(on ? kOemFontName : kAnsiFontName);
}

void TTEXTBROW::Open(const std::string& path) {
  // An unreadable file gives 0, which leaves font and size alone; the viewer then reports the
  // error.
  const int longest = LongestOfFirstLines(path);
  const plat::ScreenInfo screen = plat::Application::instance().screen();
  const bool oem = WantsCp437Font(longest, screen) && !textBrowState().noFontSwitch &&
                   forms::IsFixedFontName(kOemFontName);
  UseCp437Font(oem);
  // As wide as the screen and down to the task bar, its frame included.
  if (longest > 74) setBounds(plat::AvailableClientArea());
  // Comes after UseCp437Font, because LineLoaded looks at the flag; a line loaded under the other
  // setting would stay in the wrong code page for the font.
  Viewer->SetFileName(path);
  Viewer->SetIsOpen(true);
}

void TTEXTBROW::SearchText() {
  FindOptions o;
  if (AskFind(this, o) && !Viewer->Find(o)) forms::ShowInfoCentered(this, NotFoundText(o.text));
  Viewer->setFocus();
}

void TTEXTBROW::GotoLine() {
  auto form = std::make_unique<TFGehezu>(this);
  if (auto* l = dynamic_cast<plat::Label*>(form->findComponent("Label1")))
    l->setText("Zeilennummer (1-" + std::to_string(Viewer->LineCount()) + ")");
  int32_t line = Viewer->Caret().line + 1;
  form->BindLongInt(100, line);
  if (forms::ExecuteForm(std::move(form)) && line >= 1 && line <= Viewer->LineCount())
    Viewer->SetCaretPosition(line - 1, 0);
  Viewer->setFocus();
}

void TTEXTBROW::HelpAction() {
  Viewer->setFocus();
}

const forms::FormDecl& TFGehezu::Declaration() {
  using namespace forms::decl;
  // The field's 100 is the number GotoLine binds to, and "Label1" is the label whose text it
  // replaces with the valid range.
  static const forms::FormDecl d{
      "TFGehezu",
      "Gehezu",
      0,
      0,
      plat::FormBorder::Dialog,
      {Label("Zeilennummer", 0, "Label1"), Field(100, "", forms::pftLongInt, {.mask = "9999999"}),
       Button(1, "&Ok", true), Button(2, "&Abbruch")}};
  return d;
}

TFGehezu::TFGehezu(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

void ShowTextFile(const std::string& name) {
  if (!plat::FileExists(name)) {
    plat::MessageBox::show(nullptr, "Datei (" + name + ") nicht gefunden", "Hinweis", plat::MessageType::Info,
                           plat::MessageButtons::Ok);
    return;
  }
  auto form = std::make_unique<TTEXTBROW>(plat::Application::instance().mainForm());
  try {
    // Opening comes before the form is run, so after a viewer error the user sees only the message
    // and the form is destroyed on return.
    form->Open(name);
  } catch (const forms::EViewerIoError& e) {
    plat::MessageBox::show(nullptr, e.what(), "Hinweis", plat::MessageType::Error, plat::MessageButtons::Ok);
    return;
  }
  forms::ExecuteForm(std::move(form));
}

}  // namespace output
