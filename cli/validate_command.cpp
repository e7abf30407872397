/*
 * Checks records given as JSON in a file or on standard input with validateRecord, printing one
 * result line per record. Arguments are read first, then the whole text, then every record is
 * checked against one moment: the current time, or the one given with --now.
 */
#include "cli/validate_command.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "domain/json_depth.h"
#include "domain/records.h"

namespace vantory::cli {

int runValidate(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err) {
  Instant now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  std::string file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--now") {
      if (i + 1 >= args.size()) {
        err << "vantory-cli validate: --now needs an ISO 8601 instant with a zone\n";
        return 2;
      }
      const auto parsed = parseIsoInstant(args[++i]);
      if (!parsed) {
        err << "vantory-cli validate: --now is not a timezone-aware ISO 8601 instant: " << args[i] << "\n";
        return 2;
      }
      now = *parsed;
    } else if (file.empty() && (args[i] == "-" || !args[i].starts_with("--"))) {
      file = args[i];
    } else {
      err << "vantory-cli validate: unexpected argument " << args[i] << "\n";
      return 2;
    }
  }

  std::string text;
  if (file.empty() || file == "-") {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    std::ifstream f(file, std::ios::binary);
    if (!f) {
      err << "vantory-cli validate: cannot read " << file << "\n";
      return 2;
    }
    text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

  Json input;
  try {
    input = parseJsonWithin<Json>(text);
  } catch (const Json::parse_error& e) {
    err << "vantory-cli validate: input is not JSON: " << e.what() << "\n";
    return 2;
  }

  // Every record is checked and printed even after one fails; an empty array prints nothing and
  // exits 0.
  bool allValid = true;
  auto check = [&](const Json& record) {
    const auto message = validateRecord(record, now);
    out << (message ? *message : std::string("ok")) << '\n';
    allValid = allValid && !message;
  };
  // An array is a batch of records; any other JSON value, object or not, is checked as a single
  // record.
  if (input.is_array()) {
    for (const auto& record : input) check(record);
  } else {
    check(input);
  }
  return allValid ? 0 : 1;
}

}  // namespace vantory::cli
