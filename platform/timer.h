#pragma once
// Timer component: calls OnTimer every Interval milliseconds while enabled,
// driven by the application's clock (real time, or a manual clock in tests).

#include <functional>
#include <memory>

#include "platform/component.h"

namespace plat {

class Timer : public Component {
 public:
  explicit Timer(Component* owner = nullptr);
  ~Timer() override;

  int interval() const { return interval_; }
  void setInterval(int ms);
  [[nodiscard]] bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  std::function<void(Timer&)> OnTimer;

  // Called when the timer falls due.
  void fire();

 private:
  struct Backend;
  void restart();
  std::unique_ptr<Backend> backend_;
  int interval_ = 1000;
  bool enabled_ = true;
  bool started_ = false;
};

}  // namespace plat
