#pragma once

// The server's answer to POST /v1/sync read into typed values. Reading does no I/O and changes
// nothing; the sync pass stores what an answer says. Every reader throws MalformedAnswer when the
// part it reads does not have the shape the device relies on.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/chain.h"
#include "domain/records.h"

namespace vantory {

// An answer that does not have the shape the device relies on.
class MalformedAnswer : public std::runtime_error {
 public:
  explicit MalformedAnswer(const std::string& what) : std::runtime_error("malformed sync answer: " + what) {}
};

// What one answer gives the device to store; all of it is read before anything is written.
struct SyncAnswer {
  std::vector<std::pair<std::string, std::int64_t>> accepted;  // record id, the server's number
  std::vector<std::pair<std::string, std::string>> rejected;   // record id, the reason
  // The device's position is not a point on the server's log: the records start from the beginning.
  bool repair = false;
  std::vector<ChainedRecord> records;  // as numbered and sent, in order

  [[nodiscard]] bool changesAnything() const {
    return !accepted.empty() || !rejected.empty() || repair || !records.empty();
  }
};

// "accepted", "rejected", "repair" and "records". Each record body must be a JSON object that
// repeats no key at any level. The record bodies are moved out of `answer`; the rest of it stays for
// the readers below.
SyncAnswer readSyncAnswer(Json& answer);

// One answer with what the pass asks of it after the page: "more" and the head, read as moreToPull
// and serverHead read them (the head only when asked, so a page that leaves it out is still taken).
class SyncPage {
 public:
  // An answer already parsed: "more" and the head are read from it when asked.
  explicit SyncPage(Json answer);

  SyncAnswer answer;
  // The "record_id" of each of answer.records, read along with the page from its text (empty for a
  // body without one); nothing for an answer read as Json.
  std::optional<std::vector<std::string>> recordIds;
  [[nodiscard]] bool more() const;
  [[nodiscard]] ChainPosition head() const;

 private:
  friend std::optional<SyncPage> readSyncPageText(std::string_view text);
  SyncPage() = default;

  std::optional<Json> rest_;
  bool more_ = false;
  std::optional<ChainPosition> head_;
};

// The answer straight from its text, without a JSON tree: the same page, "more" and head as parsing
// the text into Json and reading that. Nothing when the text is anything but a well-formed answer (not
// JSON, a repeated key, a part of the wrong kind, a record body the device would refuse); the caller
// then reads it as Json, which gives the failure the pass reports.
std::optional<SyncPage> readSyncPageText(std::string_view text);

// "more": the server holds records after this page (absent means no).
bool moreToPull(const Json& answer);

// "head_seq" and "head_hash": the end of the server's log. Only needed once the device has caught up,
// so it is read separately and only then.
ChainPosition serverHead(const Json& answer);

}  // namespace vantory
