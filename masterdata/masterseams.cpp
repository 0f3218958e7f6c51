#include "masterdata/masterseams.h"

#include "foundation/helpers.h"
#include "masterdata/longtexteditor.h"
#include "output/textforms.h"
#include "platform/application.h"

namespace masterdata {

MasterSeams& masterSeams() {
  static MasterSeams seams;
  return seams;
}

void StartProgressInfo(const foundation::ShortStr& caption, long step) {
  if (masterSeams().startProgressInfo) masterSeams().startProgressInfo(caption, step);
}

void StepProgressInfo(long value) {
  if (masterSeams().stepProgressInfo) masterSeams().stepProgressInfo(value);
}

void EndProgressInfo() {
  if (masterSeams().endProgressInfo) masterSeams().endProgressInfo();
}

void ShowProgressText(const foundation::ShortStr& text) {
  if (masterSeams().showProgressText) masterSeams().showProgressText(text);
}

foundation::ShortStr OpenDocumentAddressKey() {
  return masterSeams().openDocumentAddressKey ? masterSeams().openDocumentAddressKey()
                                              : foundation::ShortStr();
}

namespace {

// The long-text window of the running browser; its owner, the browser,
// frees it at the latest.
plat::Ref<output::TLangtext>& longTextWindow() {
  static plat::Ref<output::TLangtext> window;
  return window;
}

void CloseLongTextWindow() {
  delete longTextWindow().get();
  longTextWindow() = {};
}

// Beside the browser, the modal form that runs: at the bottom right of the
// work area, without taking the keys from the list.
void OpenLongTextWindow() {
  CloseLongTextWindow();
  auto& app = plat::Application::instance();
  plat::Form* browser = app.modalForms().empty() ? app.mainForm() : app.modalForms().back();
  auto* window = new output::TLangtext(browser);
  window->SetBrowser(browser);
  const plat::Rect area = app.screen().workArea;
  window->setPosition(area.right - window->width(), area.bottom - window->height());
  window->show();
  // The browser active again, its list keeps the keys.
  if (browser) browser->show();
  if (auto* list = browser ? dynamic_cast<plat::Control*>(browser->findComponent("Crt1")) : nullptr)
    list->setFocus();
  longTextWindow() = window;
}

void ShowLongTextLines(const std::vector<foundation::ShortStr>& lines) {
  if (output::TLangtext* window = longTextWindow().get())
    window->ListBox1->setItems(std::vector<plat::AnsiString>(lines.begin(), lines.end()));
}

}  // namespace

void InstallMasterSeams() {
  auto& seams = masterSeams();
  // The master files' texts are in code page 437, the window's in the
  // window code page.
  seams.startProgressInfo = [](const foundation::ShortStr& caption, long step) {
    output::StartProgressInfo(foundation::ConvertOemToAnsi(caption), static_cast<int32_t>(step));
  };
  seams.stepProgressInfo = [](long value) { output::StepProgressInfo(std::to_string(value)); };
  seams.endProgressInfo = output::EndProgressInfo;
  seams.showProgressText = [](const foundation::ShortStr& text) { output::ShowProgressInfoText(text); };
  seams.openLongTextWindow = OpenLongTextWindow;
  seams.showLongTextLines = ShowLongTextLines;
  seams.closeLongTextWindow = CloseLongTextWindow;
  seams.runArticleLongTextEditor = [] {
    auto& app = plat::Application::instance();
    plat::Component* owner = !app.modalForms().empty() ? app.modalForms().back() : app.mainForm();
    RunLongTextEditor(std::make_unique<TLANGTEXT_M>(owner));
  };
}

}  // namespace masterdata
