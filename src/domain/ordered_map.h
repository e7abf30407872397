#pragma once

// A string-keyed map that remembers the order in which keys were first set. Setting a key again keeps
// its place; erasing it and setting it later puts it at the end. The account state is compared as text
// between devices, so iteration order must be a property of the log, never of a hash function.
//
// Entries live in one vector (iteration is a linear scan); an open-addressing table of entry indices,
// each with a few bits of its key's hash so that most probes never touch the entry, finds them by key.
// Erased entries are left as holes and squeezed out once they outnumber the live ones, so pointers and
// references into the map stay valid until the next insertion or erasure.
//
// Keys are owned strings by default. A map with `std::string_view` keys holds views into text kept
// elsewhere (a state's TextPool); new keys then come only through `placeOf(key, store)`, which asks
// the owner of that text for the key to keep.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace vantory {

// Hashing and comparing the short texts that key the state's maps (ids, tickers, currencies, payload
// keys). Folding a large log does this several times per record, and the general library routines
// (a byte loop for the hash, a call for each comparison) were a large part of its time; these read a
// few 8-byte words instead. Only lookups depend on the hash, never an order anything is written in.
namespace text_detail {

inline std::uint64_t load64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline std::uint64_t load32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The 128-bit product of `a` and `b`, its halves folded together.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ using Wide = unsigned __int128;
  const Wide r = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
#elif defined(_MSC_VER) && defined(_M_X64)
  std::uint64_t high;
  const std::uint64_t low = _umul128(a, b, &high);
  return low ^ high;
#else
  const std::uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32, bLow = b & 0xffffffffu, bHigh = b >> 32;
  const std::uint64_t ll = aLow * bLow, lh = aLow * bHigh, hl = aHigh * bLow, hh = aHigh * bHigh;
  const std::uint64_t middle = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
  const std::uint64_t low = (middle << 32) | (ll & 0xffffffffu);
  const std::uint64_t high = hh + (lh >> 32) + (hl >> 32) + (middle >> 32);
  return low ^ high;
#endif
}

}  // namespace text_detail

// A text's first and last eight bytes as little-endian numbers (its first and last four for a
// shorter text; below four bytes, its first, middle and last byte). For a text of up to 16 bytes
// they hold every byte, so that with its size they tell it apart from every other such text. Usable
// at compile time, to match texts against fixed names.
struct TextWords {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  bool operator==(const TextWords&) const = default;
};

namespace text_detail {

constexpr std::uint64_t bytesAt(const char* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return v;
}

}  // namespace text_detail

constexpr TextWords textWords(std::string_view text) {
  using text_detail::bytesAt;
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n < 4) {
    if (n == 0) return {};
    return {(std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
                (std::uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8) |
                static_cast<unsigned char>(p[n - 1]),
            0};
  }
  if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
    return n >= 8 ? TextWords{bytesAt(p, 8), bytesAt(p + n - 8, 8)}
                  : TextWords{bytesAt(p, 4), bytesAt(p + n - 4, 4)};
  }
  using text_detail::load32;
  using text_detail::load64;
  return n >= 8 ? TextWords{load64(p), load64(p + n - 8)} : TextWords{load32(p), load32(p + n - 4)};
}

// A 64-bit hash of `text`; both halves are well mixed (maps take slots from the low bits and a tag
// from the high ones).
inline std::uint64_t textHash(std::string_view text) {
  using text_detail::load32;
  using text_detail::load64;
  using text_detail::mix;
  constexpr std::uint64_t k0 = 0xa0761d6478bd642full;
  constexpr std::uint64_t k1 = 0xe7037ed1a0b428dbull;
  constexpr std::uint64_t k2 = 0x8ebc6af09c88c6e3ull;
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t seed = k0 ^ n;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (n <= 16) {
    if (n >= 8) {
      a = load64(p);
      b = load64(p + n - 8);
    } else if (n >= 4) {
      a = load32(p);
      b = load32(p + n - 4);
    } else if (n > 0) {
      a = (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
          (std::uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8) | static_cast<unsigned char>(p[n - 1]);
    }
  } else {
    std::size_t left = n;
    while (left > 16) {
      seed = mix(load64(p) ^ k1, load64(p + 8) ^ seed);
      p += 16;
      left -= 16;
    }
    a = load64(p + left - 16);
    b = load64(p + left - 8);
  }
  return mix(k1 ^ n, mix(a ^ k1, b ^ seed) ^ k2);
}

// `a == b`, word by word.
inline bool sameText(std::string_view a, std::string_view b) {
  using text_detail::load32;
  using text_detail::load64;
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (load64(p + i) != load64(q + i)) return false;
    }
    return load64(p + n - 8) == load64(q + n - 8);
  }
  if (n >= 4) return load32(p) == load32(q) && load32(p + n - 4) == load32(q + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != q[i]) return false;
  }
  return true;
}

template <class V, class Key = std::string>
class OrderedMap {
  static constexpr bool kOwnsKeys = std::is_same_v<Key, std::string>;

 public:
  class Entry {
   public:
    Entry(Key key, std::size_t hash, V value) : key_(std::move(key)), hash_(hash), value(std::move(value)) {}
    // With a default value made in place: for a large value, one write instead of a copy.
    Entry(Key key, std::size_t hash) : key_(std::move(key)), hash_(hash), value() {}
    [[nodiscard]] const Key& key() const noexcept { return key_; }

   private:
    friend class OrderedMap;
    // The key's bookkeeping first, so that a scan reading the key and the start of the value
    // touches as few cache lines as possible.
    Key key_;
    std::size_t hash_;
    bool live_ = true;

   public:
    V value;
  };

  template <bool Const>
  class Iter {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const Entry*, Entry*>;
    using reference = std::conditional_t<Const, const Entry&, Entry&>;

    Iter() = default;
    Iter(pointer at, pointer end) : at_(at), end_(end) { skip(); }
    reference operator*() const { return *at_; }
    pointer operator->() const { return at_; }
    Iter& operator++() {
      ++at_;
      skip();
      return *this;
    }
    Iter operator++(int) {
      Iter old = *this;
      ++*this;
      return old;
    }
    bool operator==(const Iter& other) const { return at_ == other.at_; }

   private:
    void skip() {
      while (at_ != end_ && !at_->live_) ++at_;
    }
    pointer at_ = nullptr;
    pointer end_ = nullptr;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  iterator begin() { return {entries_.data(), entries_.data() + entries_.size()}; }
  iterator end() { return {entries_.data() + entries_.size(), entries_.data() + entries_.size()}; }
  const_iterator begin() const { return {entries_.data(), entries_.data() + entries_.size()}; }
  const_iterator end() const {
    return {entries_.data() + entries_.size(), entries_.data() + entries_.size()};
  }

  [[nodiscard]] std::size_t size() const noexcept { return live_; }
  [[nodiscard]] bool empty() const noexcept { return live_ == 0; }

  void reserve(std::size_t n) {
    entries_.reserve(n);
    if (n * 2 > slots_.size()) rehash(n * 2);
  }

  void clear() {
    entries_.clear();
    slots_.clear();
    live_ = 0;
  }

  [[nodiscard]] V* find(std::string_view key) {
    const std::size_t slot = findSlot(key, hashOf(key));
    return slot == kNone ? nullptr : &entries_[slots_[slot].index].value;
  }
  [[nodiscard]] const V* find(std::string_view key) const {
    const std::size_t slot = findSlot(key, hashOf(key));
    return slot == kNone ? nullptr : &entries_[slots_[slot].index].value;
  }
  [[nodiscard]] bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Starts loading the slot where `key` is looked up, for a caller that knows its next key a little
  // ahead: in a map of many thousands of keys that slot is seldom in the cache.
  void prefetch(std::string_view key) const {
    if (slots_.empty()) return;
#if defined(__GNUC__) || defined(__clang__)
    const Slot* slot = slots_.data() + (hashOf(key) & (slots_.size() - 1));
    // GCC 12 drops a prefetch whose address comes out of the hash's loop; an opaque copy of the
    // address keeps it.
    __asm__ volatile("" : "+r"(slot));
    __builtin_prefetch(slot);
#endif
  }

  // The value under `key`, default-made at the end when the key is new.
  V& operator[](std::string_view key) requires kOwnsKeys {
    const std::size_t hash = hashOf(key);
    const std::size_t slot = findSlot(key, hash);
    if (slot != kNone) return entries_[slots_[slot].index].value;
    return append(std::string(key), hash, V{});
  }

  // The place of `key` among the entries, made at the end (default value) when the key is new, and
  // whether it was new. A place stays valid until the next erasure, so a map that is never erased
  // from can be addressed by place (see `at`).
  std::pair<std::size_t, bool> placeOf(std::string_view key) requires kOwnsKeys {
    return placeOf(key, [](std::string_view k) { return std::string(k); });
  }
  // The same, with the key to keep for a new entry made by `store(key)`.
  template <class Store>
  std::pair<std::size_t, bool> placeOf(std::string_view key, Store&& store) {
    const std::size_t hash = hashOf(key);
    const std::size_t slot = findSlot(key, hash);
    if (slot != kNone) return {slots_[slot].index, false};
    appendDefault(Key(store(key)), hash);
    return {entries_.size() - 1, true};
  }
  // The place of `key`, or `npos` when it is not set.
  static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();
  [[nodiscard]] std::size_t placeIfSet(std::string_view key) const {
    const std::size_t slot = findSlot(key, hashOf(key));
    return slot == kNone ? npos : slots_[slot].index;
  }
  // The entry at a place given by `placeOf`.
  [[nodiscard]] Entry& at(std::size_t place) {
    return entries_[place];
  }
  [[nodiscard]] const Entry& at(std::size_t place) const {
    return entries_[place];
  }

  // Sets `key` to `value`, keeping the key's place when it is already there.
  V& insertOrAssign(std::string_view key, V value) requires kOwnsKeys {
    const std::size_t hash = hashOf(key);
    const std::size_t slot = findSlot(key, hash);
    if (slot != kNone) {
      V& existing = entries_[slots_[slot].index].value;
      existing = std::move(value);
      return existing;
    }
    return append(std::string(key), hash, std::move(value));
  }

  bool erase(std::string_view key) {
    std::size_t slot = findSlot(key, hashOf(key));
    if (slot == kNone) return false;
    Entry& entry = entries_[slots_[slot].index];
    entry.live_ = false;
    entry.value = V{};
    --live_;
    // Backward-shift deletion keeps every probe sequence unbroken without tombstones.
    const std::size_t mask = slots_.size() - 1;
    std::size_t next = (slot + 1) & mask;
    while (slots_[next].index != kEmpty) {
      const std::size_t home = entries_[slots_[next].index].hash_ & mask;
      // Move the entry back when its home lies cyclically outside (slot, next].
      if (((next - home) & mask) >= ((next - slot) & mask)) {
        slots_[slot] = slots_[next];
        slot = next;
      }
      next = (next + 1) & mask;
    }
    slots_[slot] = Slot{};
    if (entries_.size() > 32 && entries_.size() - live_ > live_) compact();
    return true;
  }

 private:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  struct Slot {
    std::uint32_t index = kEmpty;
    std::uint32_t tag = 0;  // the high half of the key's hash; the low bits pick the slot
  };
  static std::uint32_t tagOf(std::size_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
  }

  static std::size_t hashOf(std::string_view key) {
    return static_cast<std::size_t>(textHash(key));
  }

  std::size_t findSlot(std::string_view key, std::size_t hash) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tagOf(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot s = slots_[i];
      if (s.index == kEmpty) return kNone;
      if (s.tag != tag) continue;
      const Entry& e = entries_[s.index];
      if (e.hash_ == hash && sameText(e.key_, key)) return i;
    }
  }

  V& append(Key key, std::size_t hash, V value) {
    if ((live_ + 1) * 2 > slots_.size()) rehash((live_ + 1) * 2);
    const auto index = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back(std::move(key), hash, std::move(value));
    place(index);
    ++live_;
    return entries_.back().value;
  }

  void appendDefault(Key key, std::size_t hash) {
    if ((live_ + 1) * 2 > slots_.size()) rehash((live_ + 1) * 2);
    const auto index = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back(std::move(key), hash);
    place(index);
    ++live_;
  }

  void place(std::uint32_t index) {
    const std::size_t mask = slots_.size() - 1;
    const std::size_t hash = entries_[index].hash_;
    std::size_t i = hash & mask;
    while (slots_[i].index != kEmpty) i = (i + 1) & mask;
    slots_[i] = Slot{index, tagOf(hash)};
  }

  void rehash(std::size_t atLeast) {
    std::size_t n = 16;
    while (n < atLeast) n *= 2;
    slots_.assign(n, Slot{});
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].live_) place(i);
    }
  }

  void compact() {
    std::vector<Entry> kept;
    kept.reserve(live_);
    for (Entry& e : entries_) {
      if (e.live_) kept.push_back(std::move(e));
    }
    entries_ = std::move(kept);
    rehash(live_ * 2);
  }

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
  std::size_t live_ = 0;
};

// An insertion-ordered set of strings.
struct Unit {
  bool operator==(const Unit&) const = default;
};

class OrderedSet {
 public:
  bool insert(std::string_view key) {
    if (map_.contains(key)) return false;
    map_[key];
    return true;
  }
  bool erase(std::string_view key) { return map_.erase(key); }
  [[nodiscard]] bool contains(std::string_view key) const { return map_.contains(key); }
  [[nodiscard]] std::size_t size() const noexcept { return map_.size(); }
  [[nodiscard]] bool empty() const noexcept { return map_.empty(); }
  [[nodiscard]] std::vector<std::string> keys() const {
    std::vector<std::string> out;
    out.reserve(map_.size());
    for (const auto& e : map_) out.push_back(e.key());
    return out;
  }

 private:
  OrderedMap<Unit> map_;
};

}  // namespace vantory
