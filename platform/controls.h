#pragma once
// The standard controls: button, label, check box, radio button and group,
// combo box, list box, edit, memo, panel, group box, image, scroll bar.
// Texts are window code page (1252) bytes; "&" marks an accelerator.

#include <string>
#include <vector>

#include "platform/control.h"

namespace plat {

class Button : public Control {
 public:
  explicit Button(Component* owner);
  // Presses the button: OnClick, then the modal result ends the form's run.
  virtual void click();
  NotifyEvent OnClick;
  [[nodiscard]] bool isDefault() const { return default_; }
  void setDefault(bool on);
  [[nodiscard]] bool cancel() const { return cancel_; }
  void setCancel(bool on) { cancel_ = on; }
  ModalResult modalResult() const { return modalResult_; }
  void setModalResult(ModalResult r) { modalResult_ = r; }
  void setText(const AnsiString& t) override;
  void cancelMode() override;
  [[nodiscard]] bool onDialogChar(char ch) override;
  [[nodiscard]] bool nativeKeyHandling() const override { return true; }

 private:
  bool default_ = false;
  bool cancel_ = false;
  ModalResult modalResult_ = ModalResult::None;
};

class Label : public Control {
 public:
  explicit Label(Component* owner);
  void setText(const AnsiString& t) override;
  void setAlignment(int dtFlags);  // dtLeft, dtCenter or dtRight
  void setWordWrap(bool on);
  // The height the text takes at that width, its lines broken at words.
  int wrappedHeight(int width) const;
  // Alt+accelerator of the caption focuses this control.
  void setFocusControl(Control* c) { focusControl_ = c; }
  [[nodiscard]] bool onDialogChar(char ch) override;
  void setColor(Color c) override;
  void setTransparent(bool on);

 private:
  Ref<Control> focusControl_;
};

// A control with a check mark and a caption: check box or radio button.
class CheckableControl : public Control {
 public:
  [[nodiscard]] bool checked() const;
  void setText(const AnsiString& t) override;
  [[nodiscard]] bool nativeKeyHandling() const override { return true; }

 protected:
  CheckableControl(Component* owner, QWidget* button);  // a QAbstractButton
};

class CheckBox : public CheckableControl {
 public:
  explicit CheckBox(Component* owner);
  void setChecked(bool on);
  NotifyEvent OnClick;
  [[nodiscard]] bool onDialogChar(char ch) override;
};

// Radio buttons with the same parent form one group.
class RadioButton : public CheckableControl {
 public:
  explicit RadioButton(Component* owner);
  // Checking one clears the others of the group; only the checked one is a
  // tab stop.
  void setChecked(bool on);
  NotifyEvent OnClick;
  [[nodiscard]] bool onDialogChar(char ch) override;
  void onEnter(Control* from) override;
};

class RadioGroup : public Control {
 public:
  explicit RadioGroup(Component* owner);
  void setItems(std::vector<AnsiString> items);
  const std::vector<AnsiString>& items() const { return items_; }
  int itemIndex() const { return index_; }
  void setItemIndex(int i);
  void setColumns(int n);
  void setText(const AnsiString& t) override;
  NotifyEvent OnClick;
  DialogCodes dialogCodes() const override { return kWantArrows; }
  void onKeyDown(KeyEvent& e) override;
  [[nodiscard]] bool onDialogChar(char ch) override;

 private:
  void rebuild();
  std::vector<AnsiString> items_;
  int index_ = -1;
  int columns_ = 1;
};

enum class ComboStyle { DropDown, DropDownList };

class ComboBox : public Control {
 public:
  explicit ComboBox(Component* owner);
  void setStyle(ComboStyle s);
  void setItems(std::vector<AnsiString> items);
  std::vector<AnsiString> items() const;
  void addItem(const AnsiString& item);
  void clear();
  int itemIndex() const;
  void setItemIndex(int i);
  AnsiString text() const override;
  void setText(const AnsiString& t) override;
  void setDropDownCount(int n);
  void setMaxLength(int n);
  [[nodiscard]] bool droppedDown() const;
  NotifyEvent OnChange;
  DialogCodes dialogCodes() const override { return kWantArrows | kWantChars; }
  [[nodiscard]] bool nativeKeyHandling() const override { return true; }
};

class ListBox : public Control {
 public:
  explicit ListBox(Component* owner);
  // Tab characters in the items move on to the next column (stops every
  // eight average character widths).
  void setTabStops(bool on);
  [[nodiscard]] bool tabStops() const { return tabStops_; }
  void setItems(std::vector<AnsiString> items);
  std::vector<AnsiString> items() const;
  void addItem(const AnsiString& item);
  void clear();
  int count() const;
  int itemIndex() const;
  void setItemIndex(int i);
  int topIndex() const;
  void setFont(const Font& f) override;
  // Items in columns of this width, filled top to bottom (0: one column).
  void setColumnWidth(int width);
  int columnWidth() const { return columnWidth_; }
  // Height of one item and width of an item's text, in pixels.
  int itemHeight() const;
  int textWidth(const AnsiString& text) const;
  NotifyEvent OnClick;
  NotifyEvent OnDblClick;
  DialogCodes dialogCodes() const override { return kWantArrows | kWantChars; }
  [[nodiscard]] bool nativeKeyHandling() const override { return true; }
  void onDblClick(MouseEvent& e) override;
  void onKeyDown(KeyEvent& e) override;

 private:
  int columnWidth_ = 0;
  bool tabStops_ = false;
};

class Edit : public Control {
 public:
  explicit Edit(Component* owner);
  AnsiString text() const override;
  void setText(const AnsiString& t) override;
  void setMaxLength(int n);
  void setReadOnly(bool on);
  void selectAll();
  // The selection (start and length in characters; length 0 is the caret).
  int selStart() const;
  int selLength() const;
  void setSelection(int start, int length);
  // Replaces the selection with the text, as typing does (within the
  // maximum length).
  void insert(const AnsiString& t);
  NotifyEvent OnChange;
  DialogCodes dialogCodes() const override { return kWantArrows | kWantChars; }
  [[nodiscard]] bool nativeKeyHandling() const override { return true; }
};

class Memo : public Control {
 public:
  explicit Memo(Component* owner);
  void setLines(const std::vector<AnsiString>& lines);
  std::vector<AnsiString> lines() const;
  void addLine(const AnsiString& line);
  void setReadOnly(bool on);
  void setFont(const Font& f) override;
  DialogCodes dialogCodes() const override { return kWantArrows | kWantChars; }
  [[nodiscard]] bool nativeKeyHandling() const override { return true; }
};

enum class BevelStyle { None, Lowered, Raised };

class Panel : public Control {
 public:
  explicit Panel(Component* owner);
  void setText(const AnsiString& t) override;
  void setBevel(BevelStyle outer);
  void setColor(Color c) override;
};

class GroupBox : public Control {
 public:
  explicit GroupBox(Component* owner);
  void setText(const AnsiString& t) override;
};

// Shows a bitmap, at its size or stretched to the control.
class ImageControl : public Control {
 public:
  explicit ImageControl(Component* owner);
  void setImage(const Image& image);
  const Image& image() const { return image_; }
  void setStretch(bool on);

 private:
  void refresh();
  Image image_;
  bool stretch_ = false;
};

// A flat tool button showing a picture (symbol bars); its hint is the tooltip.
class SpeedButton : public Control {
 public:
  explicit SpeedButton(Component* owner);
  void setGlyph(const Image& glyph);
  const Image& glyph() const { return glyph_; }
  void click();
  [[nodiscard]] bool nativeKeyHandling() const override { return true; }
  NotifyEvent OnClick;

 private:
  Image glyph_;
};

// A scroll bar control of its own (not a window's scroll bar).
class ScrollBarControl : public Control {
 public:
  ScrollBarControl(Component* owner, bool vertical);
  void setRange(int min, int max);
  void setPosition(int pos);
  int position() const;
  void setPageSize(int page);
  // The bar takes its clicks and drags itself.
  [[nodiscard]] bool nativeKeyHandling() const override { return true; }
  // code, position; the handler may change the position it is given.
  std::function<void(ScrollCode, int&)> OnScroll;
};

}  // namespace plat
