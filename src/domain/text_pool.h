#pragma once

// The texts of an account state kept in a few large blocks instead of one heap string each: a large
// log holds tens of thousands of trades, and their ids, times, tickers and currencies would otherwise
// cost an allocation apiece to fold and to free.
//
// A text once stored never moves and is never changed, so views into the pool stay valid for as
// long as the pool (or a copy of it) lives. Copies share the blocks already written: a copy never
// writes into a block it shares, it starts a new one, so two copies may grow on different threads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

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

  // Takes `block` (of `size` bytes) into the pool, so that views into it stay valid as long as the
  // pool does; nothing is copied. For a reader that keeps texts where it read them.
  void adopt(std::shared_ptr<const char[]> block, std::size_t size);

  // Makes `text` (which must lie in the pool, e.g. in an adopted block) the one that `intern`
  // returns for its contents, unless another copy is there first; returns the one in use.
  std::string_view internInPlace(std::string_view text) { return findOrAdd(text, false).text; }

  // Bytes held in blocks, for measurements.
  [[nodiscard]] std::size_t bytesHeld() const { return held_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    const char* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t id = 0;
  };
  char* room(std::size_t n);
  Interned findOrAdd(std::string_view text, bool copy);
  void grow();

  std::vector<std::shared_ptr<const char[]>> blocks_;
  char* free_ = nullptr;  // within the last block, which only this pool writes into
  std::size_t left_ = 0;
  std::size_t held_ = 0;
  std::vector<Slot> slots_;  // open addressing over the interned texts
  std::size_t interned_ = 0;
};

}  // namespace vantory
