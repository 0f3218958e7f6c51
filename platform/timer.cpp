/*
 * Calls a handler periodically on Qt's clock or a manual one. Each change of interval or enabled
 * state goes through restart, which disarms the old clock and arms the current one. Both clocks
 * end in fire.
 */
#include "platform/timer.h"

#include <QTimer>

#include "platform/internal.h"
#include "platform/io/system.h"

namespace plat {

// A timer runs on a real Qt timer, or on the manual clock while one is
// installed (tests).
struct Timer::Backend {
  QTimer qt;
  ManualClock* manual = nullptr;
  int manualId = 0;
};

Timer::Timer(Component* owner) : Component(owner), backend_(std::make_unique<Backend>()) {
  QObject::connect(&backend_->qt, &QTimer::timeout, Guarded([this] { fire(); }));
  restart();
}

Timer::~Timer() {
  if (backend_->manual) backend_->manual->removeTimer(backend_->manualId);
}

void Timer::setInterval(int ms) {
  interval_ = ms;
  restart();
}

void Timer::setEnabled(bool on) {
  enabled_ = on;
  restart();
}

void Timer::restart() {
  backend_->qt.stop();
  if (backend_->manual) backend_->manual->removeTimer(backend_->manualId);
  // Cleared so that the destructor or a later restart does not remove the same id twice.
  backend_->manual = nullptr;
  // An interval of 0 or less leaves the timer stopped even while enabled.
  if (!enabled_ || interval_ <= 0) return;
  if (auto* manual = dynamic_cast<ManualClock*>(&CurrentClockSource())) {
    backend_->manual = manual;
    backend_->manualId = manual->addTimer(interval_, [this] { fire(); });
  } else {
    backend_->qt.start(interval_);
  }
}

void Timer::fire() {
  if (enabled_ && OnTimer) OnTimer(*this);
}

}  // namespace plat
