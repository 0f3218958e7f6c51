#pragma once
// Forms: our own top-level windows. A form routes Tab, arrows, Enter and
// Escape itself, runs modally in a local message loop and keeps its active
// control.

#include <string>

#include "platform/control.h"

class QEventLoop;

namespace plat {

class Button;
class MainMenu;
class PopupMenu;

enum class FormBorder { Sizeable, Dialog, Single, None, ToolWindow };

class Form : public Control {
 public:
  // The owner form (if any) is the form's transient parent: it stays above
  // it and is centred on it.
  explicit Form(Component* owner);
  ~Form() override;

  // The class name identifies the form in traces and in the modal test hook.
  const std::string& className() const { return className_; }
  void setClassName(std::string n) { className_ = std::move(n); }

  AnsiString caption() const { return text(); }
  void setCaption(const AnsiString& c) { setText(c); }
  void setText(const AnsiString& t) override;
  void setClientSize(int width, int height);
  int clientWidth() const;
  int clientHeight() const;
  Rect clientRect() const override { return Rect{0, 0, clientWidth(), clientHeight()}; }
  void setColor(Color c) override;
  void setPosition(int left, int top) { setBounds(left, top, width(), height()); }
  void setBorderStyle(FormBorder b);
  FormBorder borderStyle() const { return border_; }
  void setMenu(MainMenu* menu);
  MainMenu* menu() const { return menu_; }
  // The form's own system menu (there is no window-manager one to extend):
  // opened by a button at the menu bar's left corner.
  void setSystemMenu(PopupMenu* menu);
  PopupMenu* systemMenu() const { return systemMenu_; }
  // Opens the system menu below its button, as a click on it does.
  void openSystemMenu();

  [[nodiscard]] bool keyPreview() const { return keyPreview_; }
  void setKeyPreview(bool on) { keyPreview_ = on; }

  // The control that has (or last had) the focus in this form.
  Control* activeControl() const { return active_.get(); }
  void setActiveControl(Control* c);
  Button* defaultButton() const;
  void setDefaultButton(Button* b);
  Button* cancelButton() const;

  // Shows the form modally and returns how it was closed.
  ModalResult showModal();
  [[nodiscard]] bool inModalRun() const { return inModal_; }
  ModalResult modalResult() const { return modalResult_; }
  // A result other than None ends the modal run (when onCloseQuery agrees).
  void setModalResult(ModalResult r);
  // Ends the modal run with r, or hides a modeless form.
  void close(ModalResult r = ModalResult::Cancel);
  void setVisible(bool on) override;
  // A disabled form takes no input; the windows it owns still do.
  void setEnabled(bool on) override;

  // Moves the focus along the tab order: with tabStopsOnly over the whole
  // form, else among the siblings of `from` (arrow keys).
  void selectNext(Control* from, bool forward, bool tabStopsOnly);
  void selectFirst();
  // The window system's next-dialog-control message, posted to the form.
  void postNextDlgCtl(Control* target);
  void postNextDlgCtl(bool forward);

  // Keys: the form sees them first when keyPreview is on (clear e.vk or
  // return true to stop the key); dialog keys decide Tab/arrows/Enter/Esc
  // for controls that do not want them.
  [[nodiscard]] virtual bool onKeyPreview(KeyEvent& e) { return false; }
  [[nodiscard]] virtual bool onKeyPreviewChar(CharEvent& e) { return false; }
  virtual void onKeyUpPreview(KeyEvent& e) {}
  [[nodiscard]] virtual bool isDialogKey(const KeyEvent& e, Control* active);
  // An accelerator: offered to every control of the form in tab order.
  bool dialogChar(char ch);

  [[nodiscard]] virtual bool onCloseQuery() { return true; }
  virtual void onClose() {}
  virtual void onShow() {}
  virtual void onHide() {}
  virtual void onActivate() {}

  int pixelsPerInch() const { return 96; }
  // The first owned component with this tag, in component order.
  Component* findTag(int tag) const { return findComponentByTag(tag); }

  // A control of this form received the focus (the platform tells).
  void noteFocus(Control* c);

  void onMessage(Message& m) override;

 private:
  friend class Application;
  friend class Control;
  void focusControl(Control* c);
  std::vector<Control*> tabOrderList() const;

  std::string className_;
  FormBorder border_ = FormBorder::Sizeable;
  MainMenu* menu_ = nullptr;
  PopupMenu* systemMenu_ = nullptr;
  bool keyPreview_ = false;
  Ref<Control> active_;
  Ref<Button> default_;
  bool inModal_ = false;
  bool closing_ = false;
  ModalResult modalResult_ = ModalResult::None;
  QEventLoop* loop_ = nullptr;  // the running modal loop
};

}  // namespace plat
