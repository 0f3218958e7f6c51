/*
 * Shows the pictures assigned to a record and edits their file names and descriptions. Each entry
 * holds the file name at index 0 and the description at index 1; current_ counts entries from 1,
 * the list and the array from 0. A change of entry first takes the typed description into the old
 * entry, then ShowEntry loads the new one and Fit sizes its picture. The actions keep the same
 * order, because ShowEntry overwrites description_.
 */
#include "masterdata/bitmapform.h"

#include <cmath>
#include <filesystem>

#include "forms/msgdlg.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "output/tpdir3.h"
#include "platform/controls.h"
#include "platform/io/codepage.h"
#include "platform/io/paths.h"

namespace masterdata {

using foundation::ShortStr;

namespace {

// The directory as the file system resolves it (links and "..").
std::string ResolvedDirectory(const std::string& path) {
  // weakly_canonical also accepts a path whose last parts do not exist; on an error the unresolved
  // path is compared instead.
  std::error_code ec;
  auto resolved = std::filesystem::weakly_canonical(plat::ResolvePath(path), ec);
  return ec ? plat::ResolvePath(path) : resolved.lexically_normal().string();
}

}  // namespace

// Shrinks to the area with the proportions kept, but never enlarges. A picture of 1280 x 960 in an
// area of 640 x 400 gives the ratios 2 and 2.4; the larger one decides, so the result is 533 x
// 400.
PictureSize FitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight, bool original) {
  if (original || areaWidth <= 0 || areaHeight <= 0) return {pictureWidth, pictureHeight};
  const double rx = static_cast<double>(pictureWidth) / areaWidth;
  const double ry = static_cast<double>(pictureHeight) / areaHeight;
  if (rx <= 1 && ry <= 1) return {pictureWidth, pictureHeight};
  if (rx > ry) return {areaWidth, static_cast<int>(std::trunc(pictureHeight / rx))};
  return {static_cast<int>(std::trunc(pictureWidth / ry)), areaHeight};
}

// Ends with a slash, since file names are appended to it directly.
ShortStr PictureDirectory() {
  return plat::ResolvePath(
      plat::WithTrailingSlash(foundation::config().pathTable[foundation::kAddressDirectory]) + "BILDER/");
}

const forms::FormDecl& TFBitmap::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d = [] {
    forms::FormDecl f{"TFBitmap", "Anzeigen und \xC4ndern von Bildern", 0, 0, plat::FormBorder::Sizeable, {}};
    auto list = Combo(101, "", {});
    list.name = "LB";
    // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
    // is one.
    auto check = Check(0,
                       "Originalgr\xF6\xDF"
                       "e");
    check.name = "originalgroesse";
    f.controls = {list,
                  Field(102, "Beschreibung", forms::pftString, {.maxLength = kPictureNameLength}),
                  Button(10, "&Ende", true),
                  Button(12, "&Zuordnen"),
                  Button(13, "&L\xF6schen"),
                  check};
    return f;
  }();
  return d;
}

TFBitmap::TFBitmap(plat::Component* owner, PictureEntries& entries)
    : TEntryForm(owner, Declaration()), entries_(entries), directory_(PictureDirectory()) {
  list_ = dynamic_cast<plat::ComboBox*>(findComponent("LB"));
  original_ = dynamic_cast<plat::CheckBox*>(findComponent("originalgroesse"));
  // The declared controls lie on the panel above the picture.
  panel_ = new plat::Panel(this);
  panel_->setName("Panel1");
  panel_->setParent(this);
  int bottom = 0;
  for (plat::Component* c : std::vector<plat::Component*>(components())) {
    auto* control = dynamic_cast<plat::Control*>(c);
    // Only controls lying directly on the form move to the panel; the lowest edge among them gives
    // the panel's height.
    if (!control || control == panel_ || control->parent() != this) continue;
    bottom = std::max(bottom, control->top() + control->height());
    control->setParent(panel_);
  }
  panel_->setBounds(0, 0, 640, bottom + 8);
  image_ = new plat::ImageControl(this);
  image_->setName("Image");
  image_->setParent(this);
  image_->setBounds(0, bottom + 8, 1, 1);
  image_->setVisible(false);
  list_->OnChange = [this](plat::Control&) {
    // While FillList refills the list, a change is no choice of the user and must not store or
    // switch an entry.
    if (filling_) return;
    TransferFields(forms::kControlsToFields);
    StoreDescription();
    ShowEntry(list_->itemIndex() + 1);
    TransferFields(forms::kFieldsToControls);
  };
  original_->OnClick = [this](plat::Control&) { Fit(); };
  BindString(102, description_, kPictureNameLength);
}

void TFBitmap::FillList() {
  std::vector<plat::AnsiString> items;
  for (int i = 0; i < kPictureEntries; ++i) items.push_back(std::to_string(i + 1) + " - " + entries_[i][0]);
  filling_ = true;
  list_->setItems(items);
  list_->setItemIndex(current_ - 1);
  filling_ = false;
}

// Calls the change handler itself, so the old description is stored just as after a choice in the
// list. Numbers out of range are ignored.
void TFBitmap::Select(int entry) {
  if (entry < 1 || entry > kPictureEntries) return;
  list_->setItemIndex(entry - 1);
  if (list_->OnChange) list_->OnChange(*list_);
}

bool TFBitmap::PictureShown() const {
  return image_->visible();
}

// Writes to the entry current_ points at, so it must run before current_ changes.
void TFBitmap::StoreDescription() {
  entries_[current_ - 1][1] = description_.substr(0, kPictureNameLength);
}

// Fills description_ but not the input field; the handlers follow with a transfer to the controls.
void TFBitmap::ShowEntry(int entry) {
  current_ = entry;
  description_ = entries_[entry - 1][1];
  const ShortStr name = foundation::TrimBlanks(entries_[entry - 1][0]);
  // Cleared first, so that an empty name or a missing file does not leave the previous entry's
  // picture standing.
  picture_.clear();
  if (!name.empty()) {
    ShortStr file = directory_ + name;
    // A name without an extension means a bitmap: "LOGO" is looked for as "LOGO.bmp".
    if (std::filesystem::path(name).extension().empty()) file += ".bmp";
    const std::string path = plat::ResolvePath(file);
    // An unreadable or truncated picture hides the image.
    if (plat::FileExists(path) && picture_.loadFromFile(path) != plat::PictureError::None) picture_.clear();
  }
  image_->setVisible(!picture_.empty());
  if (!picture_.empty()) {
    image_->setImage(picture_.image());
    Fit();
  }
}

void TFBitmap::Fit() {
  if (picture_.empty()) return;
  const bool original = original_->checked();
  const PictureSize size = FitPicture(picture_.width(), picture_.height(), clientWidth(),
                                      clientHeight() - panel_->height(), original);
  image_->setStretch(!original);
  // Bounds are set only when the size differs, which spares needless layout while the form is
  // resized.
  if (size.width != image_->width() || size.height != image_->height())
    image_->setBounds(0, panel_->height(), size.width, size.height);
}

void TFBitmap::onResize() {
  TEntryForm::onResize();
  // The panel takes the new width but keeps its height. The tests let a resize pass while panel or
  // image do not exist yet.
  if (panel_) panel_->setBounds(0, 0, clientWidth(), panel_->height());
  if (image_ && image_->visible()) Fit();
}

void TFBitmap::F2Action() {
  TransferFields(forms::kControlsToFields);
  StoreDescription();
  std::string chosen;
  output::ChoosePictureFile(this, directory_, "Grafik ausw\xE4hlen", chosen);
  if (!chosen.empty()) {
    const std::filesystem::path path(chosen);
    const std::string name = path.filename().string();
    // Only the bare file name is stored and later looked for in directory_, so a file from
    // elsewhere would not be found. Both sides are resolved, so another spelling of the same
    // directory is accepted.
    if (ResolvedDirectory(path.parent_path().string()) != ResolvedDirectory(directory_)) {
      forms::ShowInfoCentered(this, "Bitte nur Bilder aus folgendem Pfad verwenden: \r\n" + directory_);
    } else if (name.size() > static_cast<std::size_t>(kPictureNameLength)) {
      // Cut to fit it would name another file.
      forms::ShowInfoCentered(this,
                              "Der Dateiname ist zu lang (h\xF6"
                              "chstens 40 Zeichen): " +
                                  plat::Utf8ToCp1252(name));
    } else {
      entries_[current_ - 1][0] = name;
      FillList();
      ShowEntry(current_);
      TransferFields(forms::kFieldsToControls);
    }
  }
  list_->setFocus();
}

// Clears only the entry's file name: its description stays, and the file on disk is not touched.
void TFBitmap::F3Action() {
  TransferFields(forms::kControlsToFields);
  StoreDescription();
  entries_[current_ - 1][0].clear();
  FillList();
  ShowEntry(current_);
  TransferFields(forms::kFieldsToControls);
  list_->setFocus();
}

// The description on display has not been stored by a change of entry yet, so closing must do it.
void TFBitmap::DoneAction() {
  TransferFields(forms::kControlsToFields);
  StoreDescription();
  TEntryForm::DoneAction();
}

void ShowPictures(plat::Component* owner, PictureEntries& entries) {
  auto form = std::make_unique<TFBitmap>(owner, entries);
  const int ppi = form->pixelsPerInch();
  // The size is meant for 96 pixels per inch and scaled: at 144 it becomes 960 x 720. It is set
  // before ShowEntry, so the first Fit already measures this area.
  form->setClientSize(640 * ppi / 96, 480 * ppi / 96);
  form->FillList();
  form->ShowEntry(1);
  form->List().setDropDownCount(10);
  forms::ExecuteForm(std::move(form));
}

}  // namespace masterdata
