#pragma once

// The running SHA-256 chain over the server's numbered record log: each position's hash covers the
// previous hash, the sequence number and the record text exactly as the server sent it.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantory {

inline constexpr std::string_view zeroHash =
    "0000000000000000000000000000000000000000000000000000000000000000";

// SHA-256 of the 32 bytes of `previousHash`, `seq` as 8 big-endian bytes, and `body` as UTF-8.
// Throws std::invalid_argument when `previousHash` is not hexadecimal text of even length.
std::string nextHash(std::string_view previousHash, std::uint64_t seq, std::string_view body);

// SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// A device's place in the server's log: 0 and zeroHash before the first record.
struct ChainPosition {
  std::uint64_t lastSeq = 0;
  std::string lastHash{zeroHash};

  friend bool operator==(const ChainPosition&, const ChainPosition&) = default;
};

// One downloaded record: its number and its text as received.
struct ChainedRecord {
  std::uint64_t seq = 0;
  std::string body;
};

// A downloaded batch whose numbers do not continue the position without gap or repeat. Says where
// the chain breaks: the first record that does not follow, and the number it should have had.
class RecordsOutOfOrder : public std::runtime_error {
 public:
  RecordsOutOfOrder(std::size_t index, std::uint64_t expected, std::uint64_t found)
      : std::runtime_error("records out of order"), index_(index), expected_(expected), found_(found) {}

  // The record's place in the batch, from 0.
  [[nodiscard]] std::size_t index() const { return index_; }
  [[nodiscard]] std::uint64_t expected() const { return expected_; }
  [[nodiscard]] std::uint64_t found() const { return found_; }
  // Records are missing before this one; otherwise it repeats (or goes back behind) a number already
  // followed.
  [[nodiscard]] bool gap() const { return found_ > expected_; }

 private:
  std::size_t index_;
  std::uint64_t expected_;
  std::uint64_t found_;
};

// The position after following `batch` from `from`: each record's hash covers its predecessor's, so
// one changed body or a wrong starting hash changes every later hash, and the end no longer matches
// the server's head. Throws RecordsOutOfOrder, leaving the caller's position as it was, when any
// record's number is not the one after its predecessor.
ChainPosition followChain(const ChainPosition& from, const std::vector<ChainedRecord>& batch);

}  // namespace vantory
