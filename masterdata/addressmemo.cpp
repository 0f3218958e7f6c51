/*
 * Takes the current address's lines from index 15 on, drops trailing blank ones, converts them to
 * ANSI and runs a form that shows them in a read-only memo. The form's constructor gets finished
 * text and only lays out the control.
 */
#include "masterdata/addressmemo.h"

#include "foundation/helpers.h"
#include "foundation/startconfig.h"
#include "masterdata/addressfile.h"
#include "platform/application.h"
#include "platform/controls.h"

namespace masterdata {

const forms::FormDecl& TFAdressMemo::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d{"TFAdressMemo",
                                 "Adressmemo",
                                 520,
                                 320,
                                 plat::FormBorder::Sizeable,
                                 {Button(1, "&OK", true, "Button1")}};
  return d;
}

TFAdressMemo::TFAdressMemo(plat::Component* owner, const std::vector<std::string>& lines)
    : TEntryForm(owner, Declaration()) {
  auto* memo = new plat::Memo(this);
  memo->setName("Memo1");
  memo->setParent(this);
  memo->setBounds(8, 8, 504, 260);
  memo->setReadOnly(true);
  memo->setLines(lines);
}

void ShowAddressMemo() {
  if (!foundation::config().options.addressMemo) return;
  const auto& all = addressState().lines;
  // Searches backwards, so blank lines between texts stay and only those at the end go: with text
  // at 15 and 18 alone, last stops at 18 and four lines are shown. With nothing but blanks it
  // reaches 14 and no window opens.
  int last = kAddressLineCount - 1;
  while (last >= 15 && foundation::TrimBlanks(all[last]).empty()) --last;
  if (last < 15) return;
  std::vector<std::string> lines;
  for (int i = 15; i <= last; ++i)
    lines.push_back(foundation::ConvertOemToAnsi(foundation::TrimTrailing(all[i])));
  forms::ExecuteForm(std::make_unique<TFAdressMemo>(plat::Application::instance().mainForm(), lines));
}

}  // namespace masterdata
