/*
 * Holds the state and arithmetic behind small widget parts: a colour pair that reports its
 * changes, tables for user mask characters, caret sizing and placing, and a pool that runs many
 * triggers from one timer. Adding or removing a trigger recomputes the shared interval and hands
 * it to SetSystemTimer. The owner then calls Tick, which runs the due events and drops finished
 * one-shots. Times come in from the caller, so the pool reads no clock.
 */
#include "forms/widsupport.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace forms {

void TWidColors::SetBackColor(WidColor c) {
  // An equal colour returns before UseDefault is cleared, so setting the present value keeps the
  // default flag and sends no OnChange.
  if (c == backColor_) return;
  backColor_ = c;
  UseDefault = false;
  if (OnChange) OnChange();
}

void TWidColors::SetTextColor(WidColor c) {
  if (c == textColor_) return;
  textColor_ = c;
  UseDefault = false;
  if (OnChange) OnChange();
}

void TWidColors::Assign(const TWidColors& other) {
  backColor_ = other.backColor_;
  textColor_ = other.textColor_;
  UseDefault = other.UseDefault;
  if (OnChange) OnChange();
}

TWidUserData::TWidUserData() {
  for (auto& s : sets) {
    s.set();
    s.reset(0);
  }
  for (int i = 0; i < 8; ++i) substitutions[i] = static_cast<char>(241 + i);
}

uint8_t TWidUserData::CaseRule(char maskChar) const {
  return maskChar >= '1' && maskChar <= '8' ? caseRules[maskChar - '1'] : 0;
}

bool TWidUserData::CharSet(char maskChar, std::bitset<256>& out) const {
  if (maskChar < '1' || maskChar > '8') return false;
  out = sets[maskChar - '1'];
  return true;
}

bool TWidUserData::Accepts(char maskChar, char c) const {
  // The cast maps a signed char such as -1 to index 255; without it the index would be huge and
  // test would throw.
  return maskChar >= '1' && maskChar <= '8' && sets[maskChar - '1'].test(static_cast<uint8_t>(c));
}

char TWidUserData::Substitution(char literal) const {
  uint8_t u = static_cast<uint8_t>(literal);
  return u >= 241 && u <= 248 ? substitutions[u - 241] : 0;
}

TWidUserData& DefaultUserData() {
  static TWidUserData data;
  return data;
}

CaretGeometry ComputeCaretGeometry(TWidCaretShape shape, TWidCaretAlign align, int cellHeight, int charWidth,
                                   int caretWidth, int caretHeight) {
  // csCustom and csBitmap keep this caller-given width and height. A half block in a cell 20 high
  // becomes 10 high, and caBottom then gives offsetY 20 - 10 = 10, so the size must be settled
  // before the alignment.
  CaretGeometry g{caretWidth, caretHeight, 0, 0};
  switch (shape) {
    case TWidCaretShape::csBlock:
      g.width = charWidth;
      g.height = cellHeight;
      break;
    case TWidCaretShape::csHalfBlock:
      g.width = charWidth;
      g.height = cellHeight / 2;
      break;
    case TWidCaretShape::csVertLine:
      g.height = cellHeight;
      break;
    case TWidCaretShape::csHorzLine:
      g.width = charWidth;
      break;
    default:
      break;
  }
  switch (align) {
    case TWidCaretAlign::caLeft:
      break;
    case TWidCaretAlign::caTop:
      break;
    case TWidCaretAlign::caRight:
      g.offsetX = charWidth - g.width;
      break;
    case TWidCaretAlign::caBottom:
      g.offsetY = cellHeight - g.height;
      break;
    case TWidCaretAlign::caCenter:
      g.offsetX = (charWidth - g.width) / 2;
      g.offsetY = (cellHeight - g.height) / 2;
      break;
  }
  return g;
}

int TWidTimerPool::AddTrigger(uint16_t interval, TTriggerEvent event, bool repeating, int64_t now) {
  lastNow_ = now;
  Trigger t;
  t.handle = nextHandle_++;
  t.startTick = t.lastTick = now;
  t.interval = interval;
  t.event = std::move(event);
  t.repeating = repeating;
  triggers_.push_back(std::move(t));
  Reschedule(now);
  return triggers_.back().handle;
}

void TWidTimerPool::RemoveTrigger(int handle) {
  std::erase_if(triggers_, [&](const Trigger& t) { return t.handle == handle; });
  // No time is passed in, so the wait is measured from the last AddTrigger or Tick.
  Reschedule(lastNow_);
}

void TWidTimerPool::Tick(int64_t now) {
  lastNow_ = now;
  std::vector<int> done;
  // Events may add or remove triggers: work on handles, not references.
  std::vector<int> handles;
  for (const auto& t : triggers_) handles.push_back(t.handle);
  for (int h : handles) {
    auto it =
        std::find_if(triggers_.begin(), triggers_.end(), [&](const Trigger& t) { return t.handle == h; });
    // A trigger counts as due up to 27 ms early: with interval 100 it runs once 73 ms have passed
    // since its last run.
    if (it == triggers_.end() || !it->enabled || now - it->lastTick < it->interval - 27) continue;
    it->lastTick = now;
    // The copy keeps the function and its numbers alive if the event removes its own trigger.
    Trigger copy = *it;
    int32_t elapsed = static_cast<int32_t>(now - copy.startTick);
    if (copy.event) copy.event(*this, copy.handle, copy.interval, elapsed);
    if (OnAllTriggers) OnAllTriggers(*this, copy.handle, copy.interval, elapsed);
    if (!copy.repeating) done.push_back(h);
  }
  if (!done.empty()) {
    std::erase_if(triggers_, [&](const Trigger& t) {
      return std::find(done.begin(), done.end(), t.handle) != done.end();
    });
    Reschedule(now);
  }
}

int TWidTimerPool::ComputeInterval(const std::vector<Trigger>& triggers, int64_t now) {
  int64_t wait = std::numeric_limits<int64_t>::max();
  bool any = false;
  for (const auto& t : triggers) {
    if (!t.enabled) continue;
    any = true;
    wait = std::min(wait, std::max<int64_t>(t.lastTick + t.interval - now, 0));
  }
  if (!any) return 0;
  int interval = static_cast<int>(std::max<int64_t>(wait, 55));
  // Lowers the step until it divides the enabled intervals or is no longer above 55. Intervals 200
  // and 300, both just started, give a wait of 200; 300 % 200 = 100 lowers it to 100, which
  // divides both.
  for (bool lowered = true; lowered && interval > 55;) {
    lowered = false;
    for (const auto& t : triggers) {
      if (!t.enabled || t.interval % interval == 0) continue;
      interval -= t.interval % interval;
      lowered = true;
      break;
    }
  }
  return std::max(interval, 55);
}

void TWidTimerPool::Reschedule(int64_t now) {
  systemInterval_ = ComputeInterval(triggers_, now);
  if (SetSystemTimer) SetSystemTimer(systemInterval_);
}

uint8_t ClampMeterPercent(int percent) {
  return static_cast<uint8_t>(std::clamp(percent, 0, 100));
}

std::string MeterPercentText(uint8_t percent) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%d%%", percent);
  return std::string(buf).substr(0, 5);
}

}  // namespace forms
