#pragma once
// The picture form "Anzeigen und Ändern von Bildern": the seven pictures of
// an address, each a file of the picture directory with a description.

#include <array>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"
#include "platform/image.h"

namespace plat {
class ComboBox;
class CheckBox;
class ImageControl;
class Panel;
}  // namespace plat

namespace masterdata {

inline constexpr int kPictureEntries = 7;
inline constexpr int kPictureNameLength = 40;
// Per entry the file name (empty: none) and the description, 40 characters each.
using PictureEntries = std::array<std::array<foundation::ShortStr, 2>, kPictureEntries>;

// The size a picture is shown at in the area: its own size when it fits or
// `original` is set, else scaled down to the area keeping its proportions.
struct PictureSize {
  int width = 0, height = 0;
  [[nodiscard]] bool operator==(const PictureSize&) const = default;
};
PictureSize FitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight, bool original);

// The picture directory: the addresses' directory followed by "BILDER".
foundation::ShortStr PictureDirectory();

class TFBitmap : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  TFBitmap(plat::Component* owner, PictureEntries& entries);

  void DoneAction() override;
  void F2Action() override;  // "&Zuordnen"
  void F3Action() override;  // "&Löschen"
  void onResize() override;

  int Current() const { return current_; }
  void Select(int entry);  // 1..7
  [[nodiscard]] bool PictureShown() const;
  plat::ComboBox& List() { return *list_; }
  // The list's seven lines, the current one selected.
  void FillList();
  // Entry n becomes current: its description in the field, its picture shown.
  void ShowEntry(int entry);

 private:
  void StoreDescription();
  void Fit();

  PictureEntries& entries_;
  foundation::ShortStr directory_;
  foundation::ShortStr description_;
  int current_ = 1;
  bool filling_ = false;
  plat::Picture picture_;
  plat::Panel* panel_ = nullptr;
  plat::ImageControl* image_ = nullptr;
  plat::ComboBox* list_ = nullptr;
  plat::CheckBox* original_ = nullptr;
};

void ShowPictures(plat::Component* owner, PictureEntries& entries);

}  // namespace masterdata
