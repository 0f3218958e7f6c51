#pragma once
// Small support classes of the widget library: colour pairs, user mask
// characters, caret geometry, the timer pool's scheduling and the meter's
// percentage.

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace forms {

// Colours as 0x00BBGGRR, or the platform's system colour ids.
using WidColor = uint32_t;

class TWidColors {
 public:
  TWidColors(WidColor back, WidColor text) : backColor_(back), textColor_(text) {}
  WidColor BackColor() const { return backColor_; }
  WidColor TextColor() const { return textColor_; }
  void SetBackColor(WidColor c);
  void SetTextColor(WidColor c);
  void Assign(const TWidColors& other);
  bool UseDefault = true;
  std::function<void()> OnChange;

 private:
  WidColor backColor_, textColor_;
};

// User-defined mask characters "1".."8" and the substitutable literals
// #241..#248.
class TWidUserData {
 public:
  TWidUserData();
  // 0 none, 1 upper case, 2 lower case, 3 upper case after a blank or "-".
  uint8_t CaseRule(char maskChar) const;
  // The accepted characters of "1".."8"; false for other mask characters.
  [[nodiscard]] bool CharSet(char maskChar, std::bitset<256>& out) const;
  [[nodiscard]] bool Accepts(char maskChar, char c) const;
  // The substitution of a literal #241..#248, 0 for other characters.
  char Substitution(char literal) const;

  std::bitset<256> sets[8];
  uint8_t caseRules[8] = {};
  char substitutions[8];
};
TWidUserData& DefaultUserData();

enum class TWidCaretShape : uint8_t { csBlock, csHalfBlock, csVertLine, csHorzLine, csCustom, csBitmap };
enum class TWidCaretAlign : uint8_t { caLeft, caTop, caRight, caBottom, caCenter };

struct CaretGeometry {
  int width, height, offsetX, offsetY;
};
// The caret's size by shape and its offset by alignment within a cell.
CaretGeometry ComputeCaretGeometry(TWidCaretShape shape, TWidCaretAlign align, int cellHeight, int charWidth,
                                   int caretWidth, int caretHeight);

// The timer pool: triggers served by one system timer whose interval is the
// largest step (at least 55 ms) that meets every trigger.
class TWidTimerPool {
 public:
  using TTriggerEvent =
      std::function<void(TWidTimerPool& sender, int handle, uint16_t interval, int32_t elapsed)>;
  struct Trigger {
    bool enabled = true;
    int handle = 0;
    int64_t startTick = 0;
    uint16_t interval = 0;
    int64_t lastTick = 0;
    TTriggerEvent event;
    bool repeating = true;
  };

  // How the pool sets its system timer (interval 0 stops it).
  std::function<void(int interval)> SetSystemTimer;
  TTriggerEvent OnAllTriggers;

  int AddTrigger(uint16_t interval, TTriggerEvent event, bool repeating, int64_t now);
  void RemoveTrigger(int handle);
  // One tick of the system timer at `now` (milliseconds).
  void Tick(int64_t now);
  int SystemInterval() const { return systemInterval_; }
  size_t TriggerCount() const { return triggers_.size(); }

  // The interval rule, also used by the tests.
  static int ComputeInterval(const std::vector<Trigger>& triggers, int64_t now);

 private:
  void Reschedule(int64_t now);
  std::vector<Trigger> triggers_;
  int nextHandle_ = 1;
  int64_t lastNow_ = 0;
  int systemInterval_ = 0;
};

// The meter shows at most 100 per cent.
uint8_t ClampMeterPercent(int percent);
std::string MeterPercentText(uint8_t percent);

}  // namespace forms
