#pragma once

// The running SHA-256 chain over the server's numbered record log: each position's hash covers the
// previous hash, the sequence number and the record text exactly as the server sent it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantory {

inline constexpr std::string_view zeroHash = "0000000000000000000000000000000000000000000000000000000000000000";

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

// A downloaded batch whose numbers do not continue the position without gap or repeat.
class RecordsOutOfOrder : public std::runtime_error {
 public:
  RecordsOutOfOrder() : std::runtime_error("records out of order") {}
};

// The position after following `batch` from `from`. Throws RecordsOutOfOrder, leaving the caller's
// position as it was, when any record's number is not the one after its predecessor.
ChainPosition followChain(const ChainPosition& from, const std::vector<ChainedRecord>& batch);

}  // namespace vantory
