#pragma once
// A growing table from texts to values for look-ups over many distinct
// texts, such as the articles a command meets in a large document. The
// entries sit in blocks that never move and are not allocated one by one; an
// open-addressing index of (hash, entry) with linear probing finds them. A
// look-up allocates nothing and reads an entry only where its hash matches;
// growing the index rehashes the index alone, never touching an entry. So
// the work of a look-up stays the same however many texts the table holds.
// A table that is emptied and filled again keeps its memory: memory fresh
// from the system costs a page fault for every page first written, which
// on a large table costs more than the look-ups themselves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace foundation {

template <class Value>
class TextTable {
 public:
  // The value of `text`, or nullptr.
  const Value* find(std::string_view text) const {
    if (slots_.empty()) return nullptr;
    const uint32_t hash = HashOf(text);
    for (std::size_t i = Home(hash);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return nullptr;
      if (slot.hash == hash && EntryAt(slot.entry - 1).text == text) return &EntryAt(slot.entry - 1).value;
    }
  }
  Value* find(std::string_view text) { return const_cast<Value*>(std::as_const(*this).find(text)); }

  // Adds `text` with its value; the text must not be in the table yet.
  Value& add(std::string_view text, Value value) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    if (count_ == blocks_.size() * kBlockEntries) blocks_.push_back(std::make_unique<Entry[]>(kBlockEntries));
    Entry& entry = EntryAt(count_);
    entry.text = text;
    entry.value = std::move(value);
    const uint32_t hash = HashOf(text);
    Place(hash, static_cast<uint32_t>(++count_));
    return entry.value;
  }

  std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }

  // Forgets every entry, keeping the memory for the entries to come (an
  // entry's value stays until a new entry takes its place).
  void clear() {
    count_ = 0;
    if (!slots_.empty()) Resize(kFirstBits);
  }

 private:
  static constexpr std::size_t kBlockEntries = 256;
  static constexpr int kFirstBits = 6;
  struct Entry {
    std::string text;
    Value value{};
  };
  // `entry` is the entry's number + 1; 0 marks a free slot.
  struct Slot {
    uint32_t hash = 0;
    uint32_t entry = 0;
  };

  static uint32_t HashOf(std::string_view text) {
    const std::size_t h = std::hash<std::string_view>{}(text);
    return static_cast<uint32_t>(h ^ (static_cast<uint64_t>(h) >> 32));
  }
  std::size_t Home(uint32_t hash) const { return (hash * 0x9E3779B1u) >> (32 - bits_) & mask_; }
  Entry& EntryAt(std::size_t i) const { return blocks_[i / kBlockEntries][i % kBlockEntries]; }

  void Place(uint32_t hash, uint32_t entry) {
    std::size_t i = Home(hash);
    while (slots_[i].entry != 0) i = (i + 1) & mask_;
    slots_[i] = {hash, entry};
  }

  // Twice the slots, at most half of them used: probes stay short.
  void Grow() { Resize(slots_.empty() ? kFirstBits : bits_ + 1); }

  // 2^bits slots holding the entries of the present ones; the two
  // vectors take turns, so a table grown before grows again in the memory
  // it has.
  void Resize(int bits) {
    spare_.assign(std::size_t{1} << bits, Slot{});
    spare_.swap(slots_);
    bits_ = bits;
    mask_ = slots_.size() - 1;
    if (count_ == 0) return;
    for (const Slot& slot : spare_)
      if (slot.entry != 0) Place(slot.hash, slot.entry);
  }

  std::vector<std::unique_ptr<Entry[]>> blocks_;
  std::vector<Slot> slots_, spare_;
  std::size_t count_ = 0;
  std::size_t mask_ = 0;
  int bits_ = 0;
};

}  // namespace foundation
