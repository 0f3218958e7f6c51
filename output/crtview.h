#pragma once
// The window of the character screen: paints a TCrt line by line (text runs
// in their fonts, marked runs in the highlight colours, rules and picture
// strips), draws its cursor and turns keys and mouse into the screen's key
// codes.

#include "output/crt.h"
#include "output/grafik.h"
#include "platform/control.h"

namespace output {

class CrtView : public plat::CustomControl, public CrtSurface {
 public:
  // The view shows `crt` (and becomes its surface) with the pictures of `graphics`.
  CrtView(plat::Component* owner, TCrt& crt, const DocumentGraphicTable& graphics = GraphicTable());
  ~CrtView() override;

  TCrt& Crt() { return crt_; }

  // ---- surface ----
  int TextWidth(const plat::Font& font, std::string_view ansiText) override;
  int TextHeight(const plat::Font& font) override;
  [[nodiscard]] bool IsFixedPitch(const plat::Font& font) override;
  void Resize(int width, int height) override;
  void InvalidateLines(int first, int last) override;
  void InvalidateAll() override;
  void ProcessOwnMessages() override;
  void ActivateMenuBar() override;

  // ---- control ----
  void paint(plat::Canvas& canvas, const plat::Rect& clip) override;
  plat::DialogCodes dialogCodes() const override;
  void onKeyDown(plat::KeyEvent& e) override;
  void onChar(plat::CharEvent& e) override;
  void onMouseDown(plat::MouseEvent& e) override;
  void onDblClick(plat::MouseEvent& e) override;
  void onMouseMove(plat::MouseEvent& e) override;
  void onMouseUp(plat::MouseEvent& e) override;

 private:
  void PaintLine(plat::Canvas& canvas, int line);
  void PaintGraphic(plat::Canvas& canvas, const CrtLine& l, const CrtAttributeRun& run, int line);
  void PaintCursor(plat::Canvas& canvas);

  TCrt& crt_;
  const DocumentGraphicTable& graphics_;
};

}  // namespace output
