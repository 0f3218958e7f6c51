#include "platform/testsupport/road.h"

#include <gtest/gtest.h>

#include "platform/io/application_hooks.h"
#include "platform/controls.h"
#include "platform/form.h"

namespace plat {
namespace {

// A form whose F5 pumps its messages while it works, as a handler that
// repaints or moves the focus does; it counts the keys that reach it then.
class PumpingForm : public Form {
 public:
  PumpingForm() : Form(nullptr) {
    setKeyPreview(true);
    edit = new Edit(this);
    edit->setBounds(8, 8, 100, 24);
  }
  bool onKeyPreview(KeyEvent& e) override {
    if (working) {
      ++keysWhileWorking;
      return true;
    }
    if (e.vk == VK_F5) {
      working = true;
      ProcessMessages();
      working = false;
      return true;
    }
    if (e.vk == VK_ESCAPE) ++escapes;
    return false;
  }
  Edit* edit;
  bool working = false;
  int keysWhileWorking = 0;
  int escapes = 0;
};

// The key after one the program is still handling comes once the handler
// has returned, as a user's does: none reaches the form while it pumps.
TEST(RoadWalk, TheNextKeyComesOnceTheProgramHasHandledTheLast) {
  PumpingForm form;
  form.show();
  road::ActivateWindowOf(form);
  form.edit->setFocus();
  road::Walk walk;
  walk.act("F5", [] { road::Key(VK_F5); }).act("Escape", [] { road::Key(VK_ESCAPE); });
  EXPECT_TRUE(walk.run(2000));
  EXPECT_EQ(form.keysWhileWorking, 0);
  EXPECT_EQ(form.escapes, 1);
  form.hide();
}

}  // namespace
}  // namespace plat
