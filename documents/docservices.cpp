#include "documents/docservices.h"

#include "foundation/helpers.h"
#include "platform/application_hooks.h"

namespace documents {

namespace {

constexpr unsigned char kGraphicStart = 255;
constexpr unsigned char kFirstRuleKind = 252;

DocumentServices DefaultServices() {
  DocumentServices s;
  s.setCaption = [](const ShortStr&) {};
  s.lockRecordByKey = [](const ShortStr&) { return 0; };
  s.unlockRecordByKey = [](const ShortStr&) {};
  s.stationNumber = [] { return 1; };
  s.chooseFile = [](const ShortStr&, const ShortStr&, const ShortStr&) { return FileChoice{}; };
  s.fileDialog = [](bool, const ShortStr&, const ShortStr&) { return FileChoice{}; };
  s.inputText = [](const ShortStr&, int, ShortStr&) { return false; };
  s.takeOverDocumentAddress = [](const ShortStr&) {};
  s.printLines = [](const std::vector<ShortStr>&) { return false; };
  s.fonts = std::make_shared<PlainScreenFonts>();
  s.graphics = std::make_shared<PlainDocumentGraphics>();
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

void PlainDocumentGraphics::ClearDocumentGraphics() {
  for (auto& slot : slots_) slot = Slot{};
}

void PlainDocumentGraphics::ResetGraphicUsedFlags() {
  for (auto& slot : slots_) slot.inUse = false;
}

void PlainDocumentGraphics::MarkLineGraphicUsed(const ShortStr& line) {
  const auto start = line.find(static_cast<char>(kGraphicStart));
  if (start == ShortStr::npos || start + 1 >= line.size()) return;
  const unsigned char slot = static_cast<unsigned char>(line[start + 1]);
  if (slot == 0 || slot >= kFirstRuleKind || slots_[slot].fileName.empty()) return;
  slots_[slot].inUse = true;
  slots_[slot].reference =
      ShortStr(1, static_cast<char>(slot)) + static_cast<char>(start + 1) + slots_[slot].fileName;
}

std::vector<ShortStr> PlainDocumentGraphics::UsedGraphicReferences() const {
  std::vector<ShortStr> references;
  for (int i = 1; i <= 255; ++i)
    if (slots_[i].inUse) references.push_back(slots_[i].reference);
  return references;
}

void PlainDocumentGraphics::LoadGraphicFromLine(const ShortStr& reference) {
  if (reference.size() < 3) return;
  const unsigned char slot = static_cast<unsigned char>(reference[0]);
  if (slot == 0 || slot >= kFirstRuleKind) return;
  slots_[slot].inUse = true;
  slots_[slot].fileName = reference.substr(2);
  slots_[slot].reference = reference;
}

}  // namespace documents
