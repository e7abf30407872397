/*
 * Keeps texts in blocks of chars held by shared_ptr and hands out views into them, and gives each
 * distinct text a number through an open-addressing table of slots. store copies a text into the
 * current 64 KiB block, or into a block of its own when it is long; findOrAdd probes the slots
 * linearly and on a miss keeps the text, either copied or as given, under the next number. Copies
 * share the blocks, and copy assignment starts writing in a new block so two pools never write
 * into the same one.
 */
#include "domain/text_pool.h"

#include <cstring>
#include <utility>

namespace vantory {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// Empty texts are not stored; they all view one empty literal, never a null pointer.
constexpr std::string_view kEmpty = "";

}  // namespace

TextPool::TextPool(const TextPool& other)
    : blocks_(other.blocks_), held_(other.held_), slots_(other.slots_), interned_(other.interned_) {}

TextPool& TextPool::operator=(const TextPool& other) {
  if (this != &other) {
    blocks_ = other.blocks_;
    free_ = nullptr;  // the last block may be the other's: write into a new one
    left_ = 0;
    held_ = other.held_;
    slots_ = other.slots_;
    interned_ = other.interned_;
    lanes_ = {};
  }
  return *this;
}

TextPool::TextPool(TextPool&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      free_(std::exchange(other.free_, nullptr)),
      left_(std::exchange(other.left_, 0)),
      held_(std::exchange(other.held_, 0)),
      slots_(std::move(other.slots_)),
      interned_(std::exchange(other.interned_, 0)) {
  other.lanes_ = {};
}

TextPool& TextPool::operator=(TextPool&& other) noexcept {
  if (this != &other) {
    blocks_ = std::move(other.blocks_);
    free_ = std::exchange(other.free_, nullptr);
    left_ = std::exchange(other.left_, 0);
    held_ = std::exchange(other.held_, 0);
    slots_ = std::move(other.slots_);
    interned_ = std::exchange(other.interned_, 0);
    lanes_ = {};
    other.lanes_ = {};
  }
  return *this;
}

// A 20000-byte text exceeds a quarter block (16384) and gets its own 20000-byte block; a 100-byte
// text with 50 bytes left opens a fresh 64 KiB block, abandoning those 50 bytes.
char* TextPool::room(std::size_t n) {
  if (n > left_) {
    // A long text gets a block of its own, leaving the current block's room for later ones.
    const std::size_t size = n > kBlockSize / 4 ? n : kBlockSize;
    std::shared_ptr<char[]> block(new char[size]);
    char* data = block.get();
    blocks_.push_back(std::move(block));
    held_ += size;
    // A block of its own is handed out whole and never becomes the current block.
    if (size != kBlockSize) return data;
    free_ = data;
    left_ = size;
  }
  char* at = free_;
  free_ += n;
  left_ -= n;
  return at;
}

std::string_view TextPool::store(std::string_view text) {
  if (text.empty()) return kEmpty;
  char* at = room(text.size());
  std::memcpy(at, text.data(), text.size());
  return {at, text.size()};
}

// The block is only kept alive and counted in held_; nothing is ever written into it.
void TextPool::adopt(std::shared_ptr<const char[]> block, std::size_t size) {
  blocks_.push_back(std::move(block));
  held_ += size;
}

// Sizes start at 64 and double, so they stay powers of two and `& mask` works as the modulo; each
// old slot is placed again by its stored words, without reading its text.
void TextPool::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.data == nullptr) continue;
    std::size_t i = hashOf({s.data, s.size}, s.words) & mask;
    while (slots_[i].data != nullptr) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

TextPool::Interned TextPool::findOrAdd(std::string_view text, bool copy) {
  return findOrAdd(text, wordsOf(text), copy);
}

TextPool::Interned TextPool::findOrAdd(std::string_view text, const Words& words, bool copy) {
  // The table is kept at most half full so every probe loop reaches an empty slot: with 64 slots,
  // adding a 33rd text grows the table first.
  if ((interned_ + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hashOf(text, words) & mask;
  for (; slots_[i].data != nullptr; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.holds(text, words)) return {{s.data, s.size}, s.id};
  }
  // The empty text is numbered like any other, but views the one empty literal.
  const std::string_view kept = text.empty() ? kEmpty : copy ? store(text) : text;
  const auto id = static_cast<std::uint32_t>(interned_++);
  slots_[i] = Slot{words, kept.data(), static_cast<std::uint32_t>(kept.size()), id};
  return {kept, id};
}

TextPool::Interned TextPool::internWithId(std::string_view text) {
  return lookUp(text, wordsOf(text));
}

}  // namespace vantory
