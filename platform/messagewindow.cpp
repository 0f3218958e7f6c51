// The message box on the screen: a Qt box centred over its owner's window.
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

#include "platform/application.h"
#include "platform/control.h"
#include "platform/form.h"
#include "platform/internal.h"
#include "platform/io/messagebox.h"
#include "platform/qtbridge.h"
#include "platform/qtstring.h"
#include "platform/windowframe.h"

namespace plat {

namespace {

QMessageBox::Icon IconOf(MessageType type) {
  switch (type) {
    case MessageType::Info:
      return QMessageBox::Information;
    case MessageType::Confirm:
      return QMessageBox::Question;
    case MessageType::Warning:
      return QMessageBox::Warning;
    case MessageType::Error:
      return QMessageBox::Critical;
    case MessageType::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// A box's title bar never stands blank: the program's title fills it.
QString BoxTitle(const std::string& caption) {
  if (caption.find_first_not_of(' ') != std::string::npos) return Utf8ToQString(caption);
  return AnsiToQString(Application::instance().title());
}

// A box that opens centred over the window it belongs to, by the size it
// takes for its text, with its frame on the screen.
class CentredBox : public QMessageBox {
 public:
  CentredBox(Icon icon, const QString& title, const QString& text, QWidget* over)
      : QMessageBox(icon, title, text, NoButton, over), over_(over) {}

 protected:
  void showEvent(QShowEvent* e) override {
    QMessageBox::showEvent(e);  // the box takes its size here
    if (!over_ || testAttribute(Qt::WA_Moved)) return;
    const Rect window = FromQRect(over_->window()->geometry());
    const int left = (window.left + window.right - width()) / 2;
    const int top = (window.top + window.bottom - height()) / 2;
    const Rect area = ScreenWorkArea();
    Rect centred{left, top, left + width(), top + height()};
    if (!area.empty()) centred = KeepFrameInside(centred, WindowManagerFrame(), area);
    setGeometry(ToQRect(centred));  // the client area: move() would place the frame
  }

 private:
  QPointer<QWidget> over_;
};

// The window a box belongs to: its owner's, else the active one, else the
// program's main window (a box shown while none of the program's windows is
// active, as right after a dialog closed, opens over it, not somewhere on
// the screen).
QWidget* WindowOf(const Control* owner) {
  if (owner && owner->widget() && owner->widget()->window()->isVisible()) return owner->widget()->window();
  if (QWidget* active = QApplication::activeWindow()) return active;
  const Form* main = Application::instance().mainForm();
  if (main && main->widget() && main->widget()->window()->isVisible()) return main->widget()->window();
  return nullptr;
}

}  // namespace

// The box on the screen, once the hook and the wait have had their turn.
ModalResult ShowMessageWindow(const MessageBoxRequest& request) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return ShowMessageOnConsole(request);

  // The system breaks lines with CR alone, as the Windows boxes did.
  QString text = Utf8ToQString(request.text);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  CentredBox box(IconOf(request.type), BoxTitle(request.caption), text, WindowOf(request.owner));
  box.setTextFormat(Qt::PlainText);
  std::vector<std::pair<QPushButton*, ModalResult>> buttons;
  const auto add = [&](const char* text, QMessageBox::ButtonRole role, ModalResult result) {
    buttons.emplace_back(box.addButton(QString::fromUtf8(text), role), result);
  };
  switch (request.buttons) {
    case MessageButtons::Ok:
      add("OK", QMessageBox::AcceptRole, ModalResult::Ok);
      break;
    case MessageButtons::OkCancel:
      add("OK", QMessageBox::AcceptRole, ModalResult::Ok);
      add("Abbrechen", QMessageBox::RejectRole, ModalResult::Cancel);
      break;
    case MessageButtons::YesNo:
      add("&Ja", QMessageBox::YesRole, ModalResult::Yes);
      add("&Nein", QMessageBox::NoRole, ModalResult::No);
      break;
    case MessageButtons::YesNoCancel:
      add("&Ja", QMessageBox::YesRole, ModalResult::Yes);
      add("&Nein", QMessageBox::NoRole, ModalResult::No);
      add("Abbrechen", QMessageBox::RejectRole, ModalResult::Cancel);
      break;
  }
  QPushButton* defaultButton = buttons.front().first;
  for (const auto& [button, result] : buttons)
    if (result == request.defaultButton) defaultButton = button;
  box.setDefaultButton(defaultButton);
  // The box sizes itself to its text; its title gets room in the title bar
  // too (the box's layout, not its minimum size, decides its width).
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle().toStdString()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  if (request.position) box.move(request.position->x, request.position->y);
  box.exec();
  for (const auto& [button, result] : buttons) {
    if (box.clickedButton() == button) return result;
  }
  // Closed by Esc or the window frame.
  return request.buttons == MessageButtons::Ok      ? ModalResult::Ok
         : request.buttons == MessageButtons::YesNo ? ModalResult::No
                                                    : ModalResult::Cancel;
}

}  // namespace plat
