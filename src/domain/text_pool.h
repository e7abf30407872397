#pragma once

// The texts of an account state kept in a few large blocks instead of one heap string each: a large
// log holds tens of thousands of trades, and their ids, times, tickers and currencies would otherwise
// cost an allocation apiece to fold and to free.
//
// A text once stored never moves and is never changed, so views into the pool stay valid for as
// long as the pool (or a copy of it) lives. Copies share the blocks already written: a copy never
// writes into a block it shares, it starts a new one, so two copies may grow on different threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "domain/ordered_map.h"

namespace vantory {

class TextPool {
 public:
  TextPool() = default;
  TextPool(const TextPool& other);
  TextPool& operator=(const TextPool& other);
  TextPool(TextPool&& other) noexcept;
  TextPool& operator=(TextPool&& other) noexcept;
  ~TextPool() = default;

  // A copy of `text` in the pool.
  [[nodiscard]] std::string_view store(std::string_view text);

  // The pool's one copy of `text`, made on first use: for the few texts that trades repeat
  // (tickers, currencies, portfolio ids, brokers).
  [[nodiscard]] std::string_view intern(std::string_view text) { return internWithId(text).text; }

  // The same, with the text's number: interned texts are numbered 0, 1, 2 ... in the order they were
  // first interned (the empty text included), so that a caller can keep facts about them in a vector
  // instead of looking their text up again.
  struct Interned {
    std::string_view text;
    std::uint32_t id = 0;
  };
  [[nodiscard]] Interned internWithId(std::string_view text);
  [[nodiscard]] std::size_t internedCount() const { return interned_; }

  // The same for a caller that interns one kind of text after another (a trade's ticker, then its
  // currency ...): each kind uses its own `lane`, below kLanes, which remembers the last text interned
  // through it, so that a text repeating its predecessor is found by one comparison. The answer is
  // the same as without a lane.
  static constexpr std::size_t kLanes = 8;
  [[nodiscard]] Interned internWithId(std::string_view text, std::size_t lane) {
    const Words words = wordsOf(text);
    Slot& last = lanes_[lane];
    if (last.data != nullptr && last.holds(text, words)) return {{last.data, last.size}, last.id};
    const Interned found = lookUp(text, words);
    last = Slot{words, found.text.data(), static_cast<std::uint32_t>(found.text.size()), found.id};
    return found;
  }
  [[nodiscard]] std::string_view intern(std::string_view text, std::size_t lane) {
    return internWithId(text, lane).text;
  }

  // Takes `block` (of `size` bytes) into the pool, so that views into it stay valid as long as the
  // pool does; nothing is copied. For a reader that keeps texts where it read them.
  void adopt(std::shared_ptr<const char[]> block, std::size_t size);

  // Makes `text` (which must lie in the pool, e.g. in an adopted block) the one that `intern`
  // returns for its contents, unless another copy is there first; returns the one in use.
  std::string_view internInPlace(std::string_view text) { return findOrAdd(text, false).text; }

  // Bytes held in blocks, for measurements.
  [[nodiscard]] std::size_t bytesHeld() const { return held_; }

 private:
  // Texts of up to 16 bytes are told apart by their words alone (see TextWords), without reading
  // the pool's copy; a longer text is compared in full when they match.
  using Words = TextWords;
  static Words wordsOf(std::string_view text) { return textWords(text); }
  static std::uint64_t hashOf(std::string_view text, const Words& words) {
    if (text.size() > 16) return textHash(text);
    // A short text is its words; one multiplication spreads them over the table.
    return text_detail::mix(words.head ^ 0xa0761d6478bd642full,
                            words.tail ^ (0xe7037ed1a0b428dbull + text.size()));
  }
  // An interned text with its words; `data` is null in an empty slot.
  struct Slot {
    Words words;
    const char* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t id = 0;
    [[nodiscard]] bool holds(std::string_view text, const Words& w) const {
      return size == text.size() && words.head == w.head && words.tail == w.tail &&
             (size <= 16 || sameText({data, size}, text));
    }
  };
  // The interned copy of `text`: found at its first place in the table here, anywhere else (or
  // added) by findOrAdd.
  Interned lookUp(std::string_view text, const Words& words) {
    if (!slots_.empty()) {
      const Slot& s = slots_[hashOf(text, words) & (slots_.size() - 1)];
      if (s.data != nullptr && s.holds(text, words)) return {{s.data, s.size}, s.id};
    }
    return findOrAdd(text, words, true);
  }
  char* room(std::size_t n);
  Interned findOrAdd(std::string_view text, bool copy);
  Interned findOrAdd(std::string_view text, const Words& words, bool copy);
  void grow();

  std::vector<std::shared_ptr<const char[]>> blocks_;
  char* free_ = nullptr;  // within the last block, which only this pool writes into
  std::size_t left_ = 0;
  std::size_t held_ = 0;
  std::vector<Slot> slots_;  // open addressing over the interned texts
  std::size_t interned_ = 0;
  // The last text of each lane. Never copied nor moved: a pool starts its lanes afresh, so that they
  // only ever name texts of the pool that holds them.
  std::array<Slot, kLanes> lanes_{};
};

}  // namespace vantory
