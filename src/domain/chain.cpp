/*
 * Computes SHA-256 through OpenSSL's EVP interface, reusing one digest context per thread.
 * sha256Hex hashes plain bytes. nextHash turns the previous hex hash back into raw bytes, appends
 * the sequence number, and hashes that together with the record body. followChain checks that each
 * record's number is one past the last one, then folds the hashes into a copy of the position.
 */
#include "domain/chain.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace vantory {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// A table instead of comparisons: hash digits are random, so branches on them mispredict half the
// time and cost more than the digest of a short record.
constexpr std::array<signed char, 256> kHexValue = [] {
  std::array<signed char, 256> t{};
  // Every byte that is not a hex digit maps to -1, and both upper and lower case digits are
  // accepted.
  t.fill(-1);
  for (int i = 0; i < 10; ++i) t[static_cast<std::size_t>('0' + i)] = static_cast<signed char>(i);
  for (int i = 0; i < 6; ++i) {
    t[static_cast<std::size_t>('a' + i)] = static_cast<signed char>(10 + i);
    t[static_cast<std::size_t>('A' + i)] = static_cast<signed char>(10 + i);
  }
  return t;
}();

int hexValue(char c) {
  // The cast to unsigned char makes bytes above 127 index 128–255 instead of a negative position.
  return kHexValue[static_cast<unsigned char>(c)];
}

// One digest context per thread, reused: creating a context per hash costs as much as hashing a
// short record.
class Sha256 {
 public:
  Sha256() : md_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), ctx_(EVP_MD_CTX_new()) {
    if (md_ == nullptr || ctx_ == nullptr) throw std::runtime_error("SHA-256 is not available");
  }
  ~Sha256() {
    EVP_MD_CTX_free(ctx_);
    EVP_MD_free(md_);
  }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Must come before update and hexDigest: reinitialising resets the shared context, so it can be
  // reused after the previous final.
  void begin() {
    if (EVP_DigestInit_ex2(ctx_, md_, nullptr) != 1) throw std::runtime_error("SHA-256 init failed");
  }
  void update(const void* data, std::size_t size) {
    if (EVP_DigestUpdate(ctx_, data, size) != 1) throw std::runtime_error("SHA-256 update failed");
  }
  std::string hexDigest() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx_, digest.data(), &len) != 1) throw std::runtime_error("SHA-256 final failed");
    // Each byte becomes two lower-case digits, high nibble first, so byte 0xa7 becomes "a7".
    std::string out(static_cast<std::size_t>(len) * 2, '0');
    for (unsigned int i = 0; i < len; ++i) {
      out[2 * i] = kHex[digest[i] >> 4];
      out[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return out;
  }

  static Sha256& local() {
    // Each thread builds its own context on first use, so a failure in the constructor shows up on
    // that thread's first hash.
    thread_local Sha256 instance;
    return instance;
  }

 private:
  EVP_MD* md_;
  EVP_MD_CTX* ctx_;
};

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  auto& sha = Sha256::local();
  sha.begin();
  sha.update(bytes.data(), bytes.size());
  return sha.hexDigest();
}

std::string nextHash(std::string_view previousHash, std::uint64_t seq, std::string_view body) {
  // 128 digits decode to at most 64 bytes, which fit in head together with the 8 bytes of seq.
  if (previousHash.size() % 2 != 0 || previousHash.size() > 128) {
    throw std::invalid_argument("chain hash must be hexadecimal digits in pairs");
  }
  std::array<unsigned char, 64 + 8> head{};
  const std::size_t hashBytes = previousHash.size() / 2;
  int bad = 0;
  for (std::size_t i = 0; i < hashBytes; ++i) {
    const int hi = hexValue(previousHash[2 * i]);
    const int lo = hexValue(previousHash[2 * i + 1]);
    // A -1 from any digit sets the sign bit of bad, so a single check after the loop catches every
    // bad digit.
    bad |= hi | lo;  // negative when any digit was not hexadecimal
    head[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  if (bad < 0) throw std::invalid_argument("chain hash must be hexadecimal digits in pairs");
  // Big-endian: seq 1 becomes seven zero bytes followed by 0x01.
  for (std::size_t i = 0; i < 8; ++i) head[hashBytes + i] = static_cast<unsigned char>(seq >> (56 - 8 * i));
  auto& sha = Sha256::local();
  sha.begin();
  // Only the decoded bytes and seq are hashed, so an empty previousHash covers just seq and body.
  sha.update(head.data(), hashBytes + 8);
  sha.update(body.data(), body.size());
  return sha.hexDigest();
}

ChainPosition followChain(const ChainPosition& from, const std::vector<ChainedRecord>& batch) {
  // Working on a copy means a throw partway through leaves the caller's position unchanged.
  ChainPosition at = from;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const ChainedRecord& record = batch[i];
    // From lastSeq 5, a batch numbered 6, 8 throws at index 1 with expected 7 and found 8.
    if (record.seq != at.lastSeq + 1) throw RecordsOutOfOrder(i, at.lastSeq + 1, record.seq);
    at.lastHash = nextHash(at.lastHash, record.seq, record.body);
    at.lastSeq = record.seq;
  }
  return at;
}

}  // namespace vantory
