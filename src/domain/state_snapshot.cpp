/*
 * Turns an account state into a headed binary image and back again. encode writes each collection
 * of the state in a fixed order through Writer, after gathering the texts that trades repeat into
 * one shared table, then puts in front a header of magic, version, key length, payload length and
 * a checksum over key and payload. open checks that header and the checksum, read replays the
 * payload through Reader into an empty AccountState, and decode chains the two with a key match.
 * Any short read, out-of-range number, duplicate key or leftover byte throws Unreadable, which
 * read turns into no state, so the order of sections in encode and read must match exactly.
 */
#include "domain/state_snapshot.h"

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace vantory {
namespace {

// "VANTSNAP", then the format version, the key's length, the payload's length and the checksum of
// key and payload together; all numbers little-endian.
constexpr std::string_view kMagic = "VANTSNAP";
// Eight magic bytes, a u32 version, a u32 key length, a u64 payload length and a u64 checksum: 32
// bytes before the key starts.
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 8;

// A 64-bit checksum over four independent lanes, fast enough to run over every start's snapshot.
// It guards against damage (torn writes, flipped bits), not against someone forging a file.
std::uint64_t checksum(std::string_view a, std::string_view b) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                           0x082EFA98EC4E6C89ull};
  std::uint64_t total = 0;
  // Each part's tail is seeded with that part's own length and folded into lane 0, so where the
  // bytes split between key and payload feeds into the sum, not only the bytes themselves.
  for (const std::string_view part : {a, b}) {
    const char* p = part.data();
    std::size_t n = part.size();
    total += n;
    // Whole 32-byte blocks give one 8-byte word to each lane; memcpy reads the word without
    // needing aligned input.
    while (n >= 32) {
      for (int i = 0; i < 4; ++i) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + 8 * i, 8);
        lane[i] = std::rotl((lane[i] ^ w) * kMul, 29);
      }
      p += 32;
      n -= 32;
    }
    // The 0 to 31 bytes left after the blocks, e.g. 8 bytes of a 40-byte part, are mixed one at a
    // time into a single word.
    std::uint64_t tail = n;
    for (std::size_t i = 0; i < n; ++i) tail = (tail ^ static_cast<unsigned char>(p[i])) * kMul;
    lane[0] = std::rotl((lane[0] ^ tail) * kMul, 31);
  }
  // The summed length of both parts starts the final mix, then every lane is folded in turn and
  // the high half is folded into the low half.
  std::uint64_t h = total * kMul;
  for (const std::uint64_t l : lane) h = std::rotl((h ^ l) * kMul, 27);
  return h ^ (h >> 32);
}

// Appends values to one growing string, numbers always little-endian; a text is a u32 length then
// its bytes, and an optional is a 0 or 1 flag followed by the value only when the flag is 1.
class Writer {
 public:
  void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void u16(std::uint16_t v) { raw(v); }
  void u32(std::uint32_t v) { raw(v); }
  void u64(std::uint64_t v) { raw(v); }
  void i64(std::int64_t v) { raw(static_cast<std::uint64_t>(v)); }
  void f64(double v) { raw(std::bit_cast<std::uint64_t>(v)); }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void text(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out_.append(s);
  }
  void optionalText(const std::optional<std::string>& s) {
    boolean(s.has_value());
    if (s) text(*s);
  }
  void optionalNumber(const std::optional<double>& v) {
    boolean(v.has_value());
    if (v) f64(*v);
  }
  // A field layout is a one-byte count, one byte per field number in order, then the u16 of
  // wholeBits; Reader::layout reads the same shape back.
  void layout(const FieldLayout& l) {
    const auto order = l.order();
    u8(static_cast<std::uint8_t>(order.size()));
    for (const std::uint8_t f : order) u8(f);
    u16(l.wholeBits());
  }
  std::string& bytes() { return out_; }

 private:
  template <class T>
  void raw(T v) {
    static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
    // Big-endian hosts reverse the bytes, so the file's byte order does not depend on the machine.
    if constexpr (std::endian::native == std::endian::big) v = byteswap(v);
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out_.append(b, sizeof(T));
  }
  template <class T>
  static T byteswap(T v) {
    T r = 0;
    // Reverses byte order: for 0x0102 the low byte 0x02 is taken first and shifted up, giving
    // 0x0201.
    for (std::size_t i = 0; i < sizeof(T); ++i) r = static_cast<T>((r << 8) | ((v >> (8 * i)) & 0xff));
    return r;
  }
  std::string out_;
};

// Thrown on any inconsistency while reading; caught at the top and turned into "no snapshot".
struct Unreadable {};

}  // namespace

// Reads from a view with `at` as the cursor. Each read goes through take, which throws Unreadable
// when fewer than n bytes remain; `in.size() - at` cannot wrap because `at` never passes the end.
struct StateSnapshot::Reader {
  std::string_view in;
  std::size_t at = 0;

  const char* take(std::size_t n) {
    if (in.size() - at < n) throw Unreadable{};
    const char* p = in.data() + at;
    at += n;
    return p;
  }
  template <class T>
  T raw() {
    T v;
    std::memcpy(&v, take(sizeof(T)), sizeof(T));
    // The same byte reversal Writer::byteswap uses, so that big-endian hosts read the
    // little-endian file correctly.
    if constexpr (std::endian::native == std::endian::big) {
      T r = 0;
      for (std::size_t i = 0; i < sizeof(T); ++i) r = static_cast<T>((r << 8) | ((v >> (8 * i)) & 0xff));
      v = r;
    }
    return v;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(*take(1)); }
  std::uint16_t u16() { return raw<std::uint16_t>(); }
  std::uint32_t u32() { return raw<std::uint32_t>(); }
  std::uint64_t u64() { return raw<std::uint64_t>(); }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  double f64() { return std::bit_cast<double>(u64()); }
  // Any byte other than 0 or 1 is refused, so a damaged flag is not silently read as true.
  bool boolean() {
    const std::uint8_t b = u8();
    if (b > 1) throw Unreadable{};
    return b == 1;
  }
  // The returned view points into the input, so callers copy or intern it before the input goes
  // away.
  std::string_view view() {
    const std::uint32_t n = u32();
    return {take(n), n};
  }
  void text(std::string& out) { out.assign(view()); }
  std::string text() { return std::string(view()); }
  std::optional<std::string> optionalText() {
    if (!boolean()) return std::nullopt;
    return text();
  }
  std::optional<double> optionalNumber() {
    if (!boolean()) return std::nullopt;
    return f64();
  }
  // A count of items that each take at least `least` bytes: a damaged count cannot make the reader
  // reserve more than the bytes could hold.
  std::uint32_t count(std::size_t least) {
    const std::uint32_t n = u32();
    if (n > (in.size() - at) / least) throw Unreadable{};
    return n;
  }
  // Each field number must be below the kind's field count and appear at most once, so the count
  // byte can be no larger than `fields` either.
  void layout(FieldLayout& l, std::size_t fields) {
    const std::uint8_t n = u8();
    if (n > fields) throw Unreadable{};
    for (std::uint8_t i = 0; i < n; ++i) {
      const std::uint8_t f = u8();
      if (f >= fields || l.has(f)) throw Unreadable{};
      l.add(f);
    }
    l.setWholeBits(u16());
  }
};

std::string StateSnapshot::encode(const AccountState& s, std::string_view key) {
  Writer w;
  // Reserves a rough guess of about 128 bytes per trade; the string grows past it when needed.
  w.bytes().reserve(64 + s.trades().size() * 128);

  w.u32(static_cast<std::uint32_t>(s.portfolios().size()));
  for (const auto& e : s.portfolios()) {
    w.text(e.key());
    w.text(e.value.name);
    w.boolean(e.value.deleted);
    w.text(e.value.deductionMode);
  }

  // The portfolio ids and tickers go out in their stored order so that reading interns them back
  // in that order and a trade's portfolioKey and tickerKey still index the right text.
  w.u32(static_cast<std::uint32_t>(s.portfolioIds_.size()));
  for (const std::string& id : s.portfolioIds_) w.text(id);
  w.u32(static_cast<std::uint32_t>(s.tickers_.size()));
  for (const std::string& t : s.tickers_) w.text(t);

  // The texts trades repeat (currencies, price sources, brokers) are written once, and a trade names
  // them by number; so are its portfolio id and ticker, by the numbers of its keys.
  std::vector<std::string_view> shared;
  std::unordered_map<std::string_view, std::uint32_t> sharedIndex;
  // Interned texts repeat their address, so most look-ups end at the last one met for that field.
  struct Last {
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint32_t index = 0;
  };
  std::array<Last, 4> last{};
  // Field 0 to 3 are native currency, entered currency, price source and broker. A match on the
  // same pointer and size as the last text of that field skips hashing; otherwise try_emplace
  // returns the existing number or assigns the next one. The table is shared across fields, so
  // "USD" as native and as entered currency gets one number. The null check keeps an untouched
  // Last from matching an empty view whose data is null.
  const auto indexOf = [&](std::size_t field, std::string_view text) {
    Last& l = last[field];
    if (l.data == text.data() && l.size == text.size() && l.data != nullptr) return l.index;
    const auto [it, added] = sharedIndex.try_emplace(text, static_cast<std::uint32_t>(shared.size()));
    if (added) shared.push_back(text);
    l = Last{text.data(), text.size(), it->second};
    return it->second;
  };
  // The numbers are collected in a first pass because the shared table has to be written before
  // any trade that refers to it.
  std::vector<std::array<std::uint32_t, 4>> sharedOfTrade;
  sharedOfTrade.reserve(s.trades().size());
  for (const auto& e : s.trades()) {
    const Trade& t = e.value;
    sharedOfTrade.push_back({indexOf(0, t.nativeCurrency), indexOf(1, t.enteredCurrency),
                             indexOf(2, t.priceSource), indexOf(3, t.broker)});
  }
  w.u32(static_cast<std::uint32_t>(shared.size()));
  for (const std::string_view text : shared) w.text(text);

  w.u32(static_cast<std::uint32_t>(s.trades().size()));
  std::size_t tradeIndex = 0;
  for (const auto& e : s.trades()) {
    const Trade& t = e.value;
    const auto& texts = sharedOfTrade[tradeIndex++];
    w.text(e.key());
    w.u32(t.portfolioKey);
    w.u32(t.tickerKey);
    // Bit 1 is voided and bit 2 is hidden; read refuses any flag byte above 3.
    w.u8(static_cast<std::uint8_t>((t.voided ? 1 : 0) | (t.hidden ? 2 : 0)));
    w.i64(t.timeMicros);
    w.f64(t.shares);
    w.f64(t.priceNative);
    w.f64(t.enteredPrice);
    w.layout(t.layout);
    // The four shared-text numbers, in the same field order indexOf used.
    for (const std::uint32_t text : texts) w.u32(text);
    w.text(t.tradeTime);
  }

  w.u32(static_cast<std::uint32_t>(s.tracked().size()));
  for (const auto& e : s.tracked()) {
    w.text(e.key());
    w.text(e.value.name);
    w.text(e.value.currency);
    w.text(e.value.exchange);
    w.boolean(e.value.alertOnMoves);
    w.boolean(e.value.pinned);
  }

  w.u32(static_cast<std::uint32_t>(s.deductions().size()));
  for (const auto& e : s.deductions()) {
    const Deduction& d = e.value;
    w.text(e.key());
    w.text(d.portfolioId);
    w.text(d.pool);
    w.optionalText(d.ticker);
    w.optionalNumber(d.pct);
    w.optionalNumber(d.fixed);
    w.layout(d.layout);
  }

  w.u32(static_cast<std::uint32_t>(s.settings().size()));
  for (const auto& e : s.settings()) {
    w.text(e.key());
    // Tag 0 marks a text setting and tag 1 a boolean one; read refuses any other tag.
    if (const auto* text = std::get_if<std::string>(&e.value)) {
      w.u8(0);
      w.text(*text);
    } else {
      w.u8(1);
      w.boolean(std::get<bool>(e.value));
    }
  }

  w.u32(static_cast<std::uint32_t>(s.alerts().size()));
  for (const auto& e : s.alerts()) {
    const Alert& a = e.value;
    w.text(e.key());
    w.text(a.ticker);
    w.text(a.condition);
    w.f64(a.price);
    w.text(a.currency);
    w.boolean(a.armed);
    w.text(a.repeat);
    w.f64(a.minIntervalMinutes);
    w.optionalText(a.firedAt);
    w.layout(a.layout);
  }

  w.u32(static_cast<std::uint32_t>(s.reminders().size()));
  for (const auto& e : s.reminders()) {
    const Reminder& r = e.value;
    w.text(e.key());
    w.text(r.text);
    w.text(r.dueTime);
    w.optionalText(r.repeat);
    w.layout(r.layout);
  }

  const auto untracked = s.untracked().keys();
  w.u32(static_cast<std::uint32_t>(untracked.size()));
  for (const std::string& t : untracked) w.text(t);

  // The payload is finished first because the header carries its length and its checksum.
  const std::string payload = std::move(w.bytes());
  Writer head;
  head.bytes().reserve(kHeaderSize + key.size() + payload.size());
  head.bytes().append(kMagic);
  head.u32(kFormatVersion);
  head.u32(static_cast<std::uint32_t>(key.size()));
  head.u64(payload.size());
  // The checksum covers the key and the payload, not the header fields before them.
  head.u64(checksum(key, payload));
  head.bytes().append(key);
  head.bytes().append(payload);
  return std::move(head.bytes());
}

// The returned payload views into `bytes`, so the caller keeps `bytes` alive while reading. The
// lengths must account for every byte: a key of 5 and a payload of 100 need exactly 137 bytes.
std::optional<StateSnapshot::Opened> StateSnapshot::open(std::string_view bytes) {
  // Too short for a header or without the magic is refused before any field is read.
  if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  Reader head{bytes, kMagic.size()};
  if (head.u32() != kFormatVersion) return std::nullopt;
  const std::uint32_t keySize = head.u32();
  const std::uint64_t payloadSize = head.u64();
  const std::uint64_t sum = head.u64();
  if (bytes.size() - kHeaderSize != std::uint64_t{keySize} + payloadSize) return std::nullopt;
  const std::string_view key = bytes.substr(kHeaderSize, keySize);
  const std::string_view payload = bytes.substr(kHeaderSize + keySize);
  if (checksum(key, payload) != sum) return std::nullopt;
  return Opened{std::string(key), payload};
}

std::optional<AccountState> StateSnapshot::read(std::string_view payload) {
  AccountState state;
  Reader in{payload};
  try {
    read(in, state);
  } catch (const Unreadable&) {
    return std::nullopt;
  }
  // Bytes left after the last section mean the payload is not one whole state.
  if (in.at != payload.size()) return std::nullopt;
  return state;
}

std::optional<AccountState> StateSnapshot::decode(std::string_view bytes, std::string_view key) {
  const auto opened = open(bytes);
  // A sound file made for a different log key is refused like a damaged one.
  if (!opened || opened->key != key) return std::nullopt;
  return read(opened->payload);
}

// Reads the sections in exactly the order encode writes them; the number passed to count is the
// fewest bytes one item of that section can take.
void StateSnapshot::read(Reader& in, AccountState& s) {
  // Every map is read into an empty one: a key met twice means the bytes are not a state.
  auto fresh = [](auto& map, std::string_view key) -> auto& {
    // map[key] inserts when the key is new, so an unchanged size means the key was already there.
    const std::size_t before = map.size();
    auto& value = map[key];
    if (map.size() == before) throw Unreadable{};
    return value;
  };

  for (std::uint32_t n = in.count(10); n > 0; --n) {
    Portfolio& p = fresh(s.portfolios_, in.view());
    in.text(p.name);
    p.deleted = in.boolean();
    in.text(p.deductionMode);
  }

  for (std::uint32_t n = in.count(4); n > 0; --n) {
    const std::string_view id = in.view();
    AccountState::intern(s.portfolioKeys_, s.portfolioIds_, id);
  }
  for (std::uint32_t n = in.count(4); n > 0; --n) {
    const std::string_view ticker = in.view();
    AccountState::intern(s.tickerKeys_, s.tickers_, ticker);
  }
  // Interning a text twice would leave fewer keys than were written.
  if (s.portfolioKeys_.size() != s.portfolioIds_.size() || s.tickerKeys_.size() != s.tickers_.size())
    throw Unreadable{};

  // A trade's texts go to the state's pool: tickers, portfolios and currencies once each.
  std::vector<std::string_view> portfolioTexts;
  portfolioTexts.reserve(s.portfolioIds_.size());
  for (const std::string& id : s.portfolioIds_) portfolioTexts.push_back(s.texts_.intern(id));
  std::vector<std::string_view> tickerTexts;
  tickerTexts.reserve(s.tickers_.size());
  for (const std::string& t : s.tickers_) tickerTexts.push_back(s.texts_.intern(t));
  TextPool& texts = s.texts_;
  const auto store = [&texts](std::string_view text) { return texts.store(text); };
  // Each shared text is interned in the pool, so trades that name it by number all view one copy.
  std::vector<std::string_view> shared(in.count(4));
  for (std::string_view& text : shared) text = texts.intern(in.view());
  const auto sharedText = [&]() {
    const std::uint32_t i = in.u32();
    if (i >= shared.size()) throw Unreadable{};
    return shared[i];
  };

  const std::uint32_t trades = in.count(60);
  s.reserveTrades(trades);
  // The trades come in state order: their groups learn them in one pass at the end.
  AccountState::Batch batch(s);
  for (std::uint32_t n = trades; n > 0; --n) {
    // placeOf stores the trade key through `store`; a trade key met a second time is refused.
    const auto [place, isNew] = s.trades_.placeOf(in.view(), store);
    if (!isNew) throw Unreadable{};
    Trade& t = s.trades_.at(place).value;
    t.portfolioKey = in.u32();
    t.tickerKey = in.u32();
    // Both keys are checked here because they index portfolioTexts and tickerTexts further down.
    if (t.portfolioKey >= s.portfolioIds_.size() || t.tickerKey >= s.tickers_.size()) throw Unreadable{};
    const std::uint8_t flags = in.u8();
    if (flags > 3) throw Unreadable{};
    t.voided = (flags & 1) != 0;
    t.hidden = (flags & 2) != 0;
    t.timeMicros = in.i64();
    t.shares = in.f64();
    t.priceNative = in.f64();
    t.enteredPrice = in.f64();
    in.layout(t.layout, Trade::kFieldNames.size());
    t.nativeCurrency = sharedText();
    t.enteredCurrency = sharedText();
    t.priceSource = sharedText();
    t.broker = sharedText();
    t.tradeTime = texts.store(in.view());
    t.portfolioId = portfolioTexts[t.portfolioKey];
    t.ticker = tickerTexts[t.tickerKey];
    s.attachTrade(static_cast<std::uint32_t>(place), t);
  }
  batch.close();

  // Eighteen is the smallest tracked entry: four empty texts at 4 bytes each plus two flag bytes.
  for (std::uint32_t n = in.count(18); n > 0; --n) {
    TrackedTicker& t = fresh(s.tracked_, in.view());
    in.text(t.name);
    in.text(t.currency);
    in.text(t.exchange);
    t.alertOnMoves = in.boolean();
    t.pinned = in.boolean();
  }

  // Eighteen is the smallest deduction: three empty texts at 4 bytes, three absent optionals at 1
  // byte and an empty layout of 3 bytes.
  for (std::uint32_t n = in.count(18); n > 0; --n) {
    Deduction& d = fresh(s.deductions_, in.view());
    in.text(d.portfolioId);
    in.text(d.pool);
    d.ticker = in.optionalText();
    d.pct = in.optionalNumber();
    d.fixed = in.optionalNumber();
    in.layout(d.layout, Deduction::kFieldNames.size());
  }

  // Six is the smallest setting: an empty key of 4 bytes, a tag byte and a boolean byte.
  for (std::uint32_t n = in.count(6); n > 0; --n) {
    SettingValue& v = fresh(s.settings_, in.view());
    const std::uint8_t type = in.u8();
    if (type == 0) {
      v = in.text();
    } else if (type == 1) {
      v = in.boolean();
    } else {
      throw Unreadable{};
    }
  }

  for (std::uint32_t n = in.count(40); n > 0; --n) {
    Alert& a = fresh(s.alerts_, in.view());
    in.text(a.ticker);
    in.text(a.condition);
    a.price = in.f64();
    in.text(a.currency);
    a.armed = in.boolean();
    in.text(a.repeat);
    a.minIntervalMinutes = in.f64();
    a.firedAt = in.optionalText();
    in.layout(a.layout, Alert::kFieldNames.size());
  }

  // Sixteen is the smallest reminder: three empty texts, one absent optional and an empty layout.
  for (std::uint32_t n = in.count(16); n > 0; --n) {
    Reminder& r = fresh(s.reminders_, in.view());
    in.text(r.text);
    in.text(r.dueTime);
    r.repeat = in.optionalText();
    in.layout(r.layout, Reminder::kFieldNames.size());
  }

  for (std::uint32_t n = in.count(4); n > 0; --n) {
    // insert reports false for a ticker already present, and that duplicate makes the payload
    // unreadable.
    if (!s.untracked_.insert(in.view())) throw Unreadable{};
  }
}

}  // namespace vantory
