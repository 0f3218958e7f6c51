/*
 * Holds the one table of replaceable services and fills it with defaults that work without a main
 * window. Dialog defaults answer as if cancelled, while record locks, the station number and
 * recent documents go to the real functions. Installing the screen swaps in a font adapter and a
 * graphics table; a reset puts the defaults back.
 */
#include "documents/docservices.h"

#include "foundation/helpers.h"
#include "foundation/network.h"
#include "foundation/stationslots.h"
#include "output/crt.h"
#include "output/grafik.h"
#include "platform/io/application_hooks.h"
#include "platform/recentdocuments.h"

namespace documents {

namespace {

DocumentServices DefaultServices() {
  DocumentServices s;
  s.setCaption = [](const ShortStr&) {};
  s.lockRecordByKey = [](const ShortStr& key) {
    foundation::LockRecordByKey(key);
    // The lock call leaves its result in the shared network state, so it is read straight
    // afterwards.
    return foundation::networkState().lockStatus;
  };
  s.unlockRecordByKey = [](const ShortStr& key) { foundation::UnlockRecordByKey(key); };
  s.stationNumber = [] { return static_cast<int>(foundation::stationState().ownStation); };
  // A default FileChoice carries code 254, which callers see as cancelled.
  s.chooseFile = [](const ShortStr&, const ShortStr&, const ShortStr&) { return FileChoice{}; };
  s.fileDialog = [](bool, const ShortStr&, const ShortStr&) { return FileChoice{}; };
  s.inputText = [](const ShortStr&, int, ShortStr&) { return false; };
  s.takeOverDocumentAddress = [](const ShortStr&) {};
  s.printLines = [](const std::vector<ShortStr>&) { return false; };
  // The list never fails a save.
  s.addToRecentDocuments = [](const ShortStr& path) { (void)plat::AddToRecentDocuments(path); };
  s.fonts = std::make_shared<PlainScreenFonts>();
  // The program's one document graphics table.
  s.graphics =
      std::shared_ptr<output::DocumentGraphics>(&output::GraphicTable(), [](output::DocumentGraphics*) {});
  return s;
}

DocumentServices& servicesStorage() {
  // Built on the first call, so the defaults exist whenever another function first asks for them.
  static DocumentServices s = DefaultServices();
  return s;
}

// The character screen's font table as the document files see it.
class CrtDocumentFonts : public DocumentScreenFonts {
 public:
  explicit CrtDocumentFonts(output::TCrt& crt) : crt_(crt) {}
  int HighestFont() const override { return crt_.HighestFont; }
  DocumentFont Font(int index) const override;
  void SetDocumentFont(int index, const DocumentFont& font) override;
  void ResetScreen() override { crt_.ResetScreen(); }

 private:
  // Not owned: the screen must outlive this adapter.
  output::TCrt& crt_;
};

DocumentFont CrtDocumentFonts::Font(int index) const {
  // An index outside the table yields a default font instead of reading past the array.
  if (index < 0 || index >= output::kCrtFonts) return {};
  const plat::Font& f = crt_.Fonts[index];
  DocumentFont d;
  d.color = f.color().value;
  d.height = static_cast<int16_t>(f.height());
  // The font record of a document file has room for 31 characters of name.
  d.name = f.name().substr(0, 31);
  d.size = static_cast<int16_t>(f.size());
  d.style = f.style();
  d.pixelsPerInch = static_cast<uint16_t>(f.pixelsPerInch());
  return d;
}

void CrtDocumentFonts::SetDocumentFont(int index, const DocumentFont& d) {
  // Fonts 0-2 belong to the screen, so a document cannot overwrite them.
  if (index < 3 || index >= output::kCrtFonts) return;
  plat::Font f;
  f.setColor(plat::Color(d.color));
  f.setHeight(d.height);
  f.setName(d.name);
  f.setStyle(d.style);
  // A stored resolution of 0 is replaced by 96, the default of DocumentFont.
  f.setPixelsPerInch(d.pixelsPerInch ? d.pixelsPerInch : 96);
  crt_.Fonts[index] = f;
  if (crt_.HighestFont < index) crt_.HighestFont = static_cast<uint8_t>(index);
}

}  // namespace

DocumentServices& services() {
  return servicesStorage();
}

void ResetServices() {
  // Assigns into the existing object, so references from services() stay valid, but installed
  // fonts and graphics are dropped.
  servicesStorage() = DefaultServices();
}

// Both arguments are borrowed: the graphics pointer has a deleter that does nothing, so the caller
// keeps them alive while the services refer to them.
void InstallDocumentScreenServices(output::TCrt& crt, output::DocumentGraphicTable& graphics) {
  services().fonts = std::make_shared<CrtDocumentFonts>(crt);
  services().graphics =
      std::shared_ptr<output::DocumentGraphics>(&graphics, [](output::DocumentGraphics*) {});
}

void EndProgramWith(const ShortStr& text) {
  // The notice has to come first, since nothing runs after Terminate.
  foundation::ShowNotice(text);
  plat::Terminate(1);
}

PlainScreenFonts::PlainScreenFonts() : fonts_(kMaxFonts) {}

DocumentFont PlainScreenFonts::Font(int index) const {
  return index >= 0 && index < kMaxFonts ? fonts_[index] : DocumentFont{};
}

void PlainScreenFonts::SetDocumentFont(int index, const DocumentFont& font) {
  if (index < 3 || index >= kMaxFonts) return;
  // The highest index only grows here; setting font 5 and then 3 leaves it at 5.
  if (highest_ < index) highest_ = index;
  fonts_[index] = font;
}

void PlainScreenFonts::ResetScreen() {
  // The vector keeps its full size, so indexes up to kMaxFonts - 1 remain valid after a reset.
  for (int i = 3; i < kMaxFonts; ++i) fonts_[i] = DocumentFont{};
  highest_ = 2;
}

}  // namespace documents
