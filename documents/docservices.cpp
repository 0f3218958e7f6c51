#include "documents/docservices.h"

#include "foundation/helpers.h"
#include "foundation/network.h"
#include "foundation/stationslots.h"
#include "output/grafik.h"
#include "platform/application_hooks.h"
#include "platform/recentdocuments.h"

namespace documents {

namespace {

DocumentServices DefaultServices() {
  DocumentServices s;
  s.setCaption = [](const ShortStr&) {};
  s.lockRecordByKey = [](const ShortStr& key) {
    foundation::LockRecordByKey(key);
    return foundation::networkState().lockStatus;
  };
  s.unlockRecordByKey = [](const ShortStr& key) { foundation::UnlockRecordByKey(key); };
  s.stationNumber = [] { return static_cast<int>(foundation::stationState().ownStation); };
  s.chooseFile = [](const ShortStr&, const ShortStr&, const ShortStr&) { return FileChoice{}; };
  s.fileDialog = [](bool, const ShortStr&, const ShortStr&) { return FileChoice{}; };
  s.inputText = [](const ShortStr&, int, ShortStr&) { return false; };
  s.takeOverDocumentAddress = [](const ShortStr&) {};
  s.printLines = [](const std::vector<ShortStr>&) { return false; };
  s.addToRecentDocuments = [](const ShortStr& path) { plat::AddToRecentDocuments(path); };
  s.fonts = std::make_shared<PlainScreenFonts>();
  // The program's one document graphics table.
  s.graphics = std::shared_ptr<DocumentGraphics>(&output::GraphicTable(), [](DocumentGraphics*) {});
  return s;
}

DocumentServices& servicesStorage() {
  static DocumentServices s = DefaultServices();
  return s;
}

}  // namespace

DocumentServices& services() {
  return servicesStorage();
}

void ResetServices() {
  servicesStorage() = DefaultServices();
}

void EndProgramWith(const ShortStr& text) {
  foundation::ShowNotice(text);
  plat::Terminate(1);
}

PlainScreenFonts::PlainScreenFonts() : fonts_(kMaxFonts) {}

DocumentFont PlainScreenFonts::Font(int index) const {
  return index >= 0 && index < kMaxFonts ? fonts_[index] : DocumentFont{};
}

void PlainScreenFonts::SetDocumentFont(int index, const DocumentFont& font) {
  if (index < 3 || index >= kMaxFonts) return;
  if (highest_ < index) highest_ = index;
  fonts_[index] = font;
}

void PlainScreenFonts::ResetScreen() {
  for (int i = 3; i < kMaxFonts; ++i) fonts_[i] = DocumentFont{};
  highest_ = 2;
}

}  // namespace documents
