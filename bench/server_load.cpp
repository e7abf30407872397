// Load and fault test of vantory-server: simulated devices push and pull over loopback while the
// server process is killed with SIGKILL and restarted at random moments. Afterwards every account's
// log must be numbered 1..N without gaps, every acknowledged record must be in it exactly once with
// the number it was acknowledged with, and every device's recomputed chain must equal the head.
//
//   server_load [--seconds 60] [--devices 50] [--accounts 10] [--backend sqlite|postgres]
//               [--kill-min-ms 2000] [--kill-max-ms 8000] [--think-ms 20] [--seed N] [--server PATH]
//
// Prints records per second, p50/p99 latency of POST /v1/sync and the faults survived. Exits 1 when
// any check fails, 77 when PostgreSQL is asked for but VANTORY_TEST_PG is not set.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "device_client.h"
#include "domain/chain.h"
#include "domain/ids.h"
#include "domain/record_builders.h"
#include "server_process.h"

namespace {

using namespace vantory;
using namespace vantory::testing;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Defaults match the usage line; the seed drives the kill waits, the downtimes and each device's
// batch sizes and think times, and it is printed with the results.
struct Options {
  int seconds = 60;
  int devices = 50;
  int accounts = 10;
  Backend backend = Backend::sqlite;
  int killMinMs = 2000;
  int killMaxMs = 8000;
  int thinkMs = 20;
  unsigned seed = std::random_device{}();
  std::string server = VANTORY_SERVER_PATH;
};

// Wall-clock time truncated to microseconds, which is the precision of the record ids and
// timestamps made from it.
Instant nowInstant() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// Makes one portfolio-create record and returns its JSON text; n is the device's running count, so
// the names read "Portfolio 0", "Portfolio 1", and so on, and the caller parses the text again to
// read its record_id.
std::string recordText(const std::string& deviceId, int n) {
  const auto now = nowInstant();
  return portfolioCreate(newId(now), "Portfolio " + std::to_string(n))
      .toRec(newId(now), deviceId, now)
      .toJson()
      .dump();
}

// One simulated device: its outbox, what the server acknowledged, and its place in the chain.
struct Device {
  int account = 0;
  std::string deviceId;
  std::string username;
  std::unique_ptr<DeviceClient> client;
  // Records stay here until some sync answer lists them as accepted, so they are sent again after
  // a lost answer or a refusal.
  std::deque<std::pair<std::string, std::string>> outbox;  // record id, text
  // Record id to the sequence number the server first acknowledged it with; every later
  // acknowledgement must give the same number.
  std::map<std::string, std::uint64_t> acked;
  // The last sequence number and hash this device has followed; a default value means it pulls
  // from the start.
  ChainPosition position;
  int made = 0;
  // Only round trips answered with 200 are timed.
  std::vector<double> latenciesMs;
  std::uint64_t transportErrors = 0;
  std::vector<std::string> problems;
};

// One sync round trip. False on a transport failure (the server is down); problems are recorded.
bool syncOnce(Device& d, bool* settled) {
  // The body is assembled by hand, for example {"last_seq":12,"last_hash":"…","pending":[r1,r2]},
  // with the stored record texts inserted as they are because they are already JSON.
  std::string body = R"({"last_seq":)" + std::to_string(d.position.lastSeq) + R"(,"last_hash":")" +
                     d.position.lastHash + R"(","pending":[)";
  std::vector<std::string> sent;
  // At most the first 500 outbox entries go in one request; the rest wait for later rounds.
  for (std::size_t i = 0; i < d.outbox.size() && i < 500; ++i) {
    body += (i ? "," : "") + d.outbox[i].second;
    sent.push_back(d.outbox[i].first);
  }
  body += "]}";
  net::ClientResponse r;
  const auto started = Clock::now();
  try {
    r = d.client->raw("POST", "/v1/sync", body);
  } catch (const std::exception&) {
    // The outbox is left untouched, so the same records are offered again once the server is back.
    ++d.transportErrors;
    return false;
  }
  if (r.status != 200) {
    // A server that is shutting down or starting may refuse; anything else is a fault.
    d.problems.push_back("sync answered " + std::to_string(r.status) + ": " + r.body.substr(0, 200));
    return false;
  }
  // The time covers the request until its answer arrives, not the parsing below.
  d.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  const auto answer = json::parse(r.body);
  // A refused record is reported but stays in the outbox; an accepted one is entered into acked,
  // and emplace keeps the first number, so a second acknowledgement can be compared with it.
  for (const auto& id : sent) {
    if (answer["rejected"].contains(id))
      d.problems.push_back("record refused: " + answer["rejected"][id].dump());
    if (!answer["accepted"].contains(id)) continue;
    const auto seq = answer["accepted"][id].get<std::uint64_t>();
    auto [it, fresh] = d.acked.emplace(id, seq);
    if (!fresh && it->second != seq) d.problems.push_back("record " + id + " acknowledged with two numbers");
  }
  // Removes every entry acknowledged in this round or in earlier ones.
  std::erase_if(d.outbox, [&](const auto& item) { return d.acked.contains(item.first); });
  // On a repair answer the device drops its position, so the records that follow are checked from
  // sequence 1.
  if (answer.value("repair", false)) d.position = ChainPosition{};
  std::vector<ChainedRecord> batch;
  for (const auto& rec : answer["records"]) batch.push_back({rec["seq"].get<std::uint64_t>(), rec["body"]});
  try {
    d.position = followChain(d.position, batch);
  } catch (const RecordsOutOfOrder&) {
    d.problems.push_back("records out of order");
    d.position = ChainPosition{};
    return true;
  }
  const bool more = answer.value("more", false);
  const ChainPosition head{answer["head_seq"].get<std::uint64_t>(), answer["head_hash"].get<std::string>()};
  // Hashes are only compared once the device has caught up with no more pages and stands at the
  // head's number; at a lower number it is simply behind.
  if (!more && d.position.lastSeq == head.lastSeq && d.position.lastHash != head.lastHash) {
    d.problems.push_back("chain differs from the head at " + std::to_string(head.lastSeq));
  }
  // Settled means nothing left to send, no further page and the exact head; the load threads pass
  // null because they never settle.
  if (settled) *settled = !more && d.outbox.empty() && d.position == head;
  return true;
}

// Uses the nearest rank with rounding: with 5 values, p = 0.5 gives index 2.5 → 2 (the median) and
// p = 0.99 gives 4.46 → 4 (the maximum); it returns 0 for no values and sorts its own copy.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Starts the server, signs every device in, runs the device threads while the main thread kills
// and restarts the server, settles every device, then checks each account's log against what its
// devices were told.
int run(const Options& o) {
  if (o.backend == Backend::postgres && !testPostgres()) {
    std::cerr << "server_load: VANTORY_TEST_PG is not set; skipping the PostgreSQL run\n";
    return 77;
  }
  ServerProcess server(o.server, o.backend);
  server.start();
  std::mt19937 rng(o.seed);

  // Accounts and sessions are made once up front: password hashing is meant to be slow.
  std::vector<Device> devices(static_cast<std::size_t>(o.devices));
  // Device i belongs to account i % accounts; the first `accounts` devices sign up, so every later
  // device logs in to an account that already exists (with 10 accounts, device 23 logs in to
  // account 3).
  for (int i = 0; i < o.devices; ++i) {
    auto& d = devices[static_cast<std::size_t>(i)];
    d.account = i % o.accounts;
    d.username = "load" + std::to_string(d.account);
    d.deviceId = "load-device-" + std::to_string(i);
    d.client = std::make_unique<DeviceClient>(server.port(), d.deviceId);
    const auto r = i < o.accounts ? d.client->signUp(d.username, "password-" + d.username)
                                  : d.client->logIn(d.username, "password-" + d.username);
    if (r.status != 200 && r.status != 201) {
      std::cerr << "server_load: could not sign in " << d.username << ": " << r.body << "\n";
      return 1;
    }
  }

  // Each thread touches only its own Device, and the main thread reads the devices only after
  // joining, so the flag is the only shared state.
  std::atomic<bool> stopping{false};
  std::vector<std::thread> threads;
  const auto started = Clock::now();
  for (int i = 0; i < o.devices; ++i) {
    threads.emplace_back([&, i] {
      auto& d = devices[static_cast<std::size_t>(i)];
      // Each thread gets its own generator, offset by 7919 per device, so the streams differ yet
      // follow from the one seed.
      std::mt19937 local(o.seed + static_cast<unsigned>(i) * 7919U);
      while (!stopping) {
        const int fresh = std::uniform_int_distribution<int>(1, 5)(local);
        // Each round adds 1 to 5 records; while the server is down the outbox keeps growing but
        // stops at 2000.
        for (int k = 0; k < fresh && d.outbox.size() < 2000; ++k) {
          auto text = recordText(d.deviceId, d.made++);
          auto id = json::parse(text)["record_id"].get<std::string>();
          d.outbox.emplace_back(std::move(id), std::move(text));
        }
        if (!syncOnce(d, nullptr)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          continue;
        }
        // Think time is uniform in 0..2·thinkMs, so its mean is thinkMs.
        if (o.thinkMs > 0) {
          std::this_thread::sleep_for(
              std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 2 * o.thinkMs)(local)));
        }
      }
    });
  }

  int kills = 0;
  const auto deadline = started + std::chrono::seconds(o.seconds);
  while (true) {
    const auto wait =
        std::chrono::milliseconds(std::uniform_int_distribution<int>(o.killMinMs, o.killMaxMs)(rng));
    // No kill is started whose wait would reach the deadline, so the run never ends with the
    // server just killed; each downtime lasts 50–500 ms.
    if (Clock::now() + wait >= deadline) break;
    std::this_thread::sleep_for(wait);
    server.kill();
    ++kills;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 500)(rng)));
    server.start();
  }
  std::this_thread::sleep_until(deadline);
  stopping = true;
  for (auto& t : threads) t.join();
  // The rate is measured after the join, so it includes the threads finishing their last round.
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

  // Settle: every device sends what is left and catches up to its account's head.
  if (!server.running()) server.start();
  std::vector<std::string> problems;
  // A device that settled early can fall behind when other devices of its account push later, so
  // the passes are repeated, each giving a device up to 200 rounds.
  for (int pass = 0; pass < 3; ++pass) {
    for (auto& d : devices) {
      bool settled = false;
      for (int round = 0; round < 200 && !settled; ++round) {
        if (!syncOnce(d, &settled)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }

  // Check each account's log from a fresh position against everything its devices were told.
  std::size_t totalRecords = 0;
  for (int a = 0; a < o.accounts; ++a) {
    // The reader borrows the token of device a, which belongs to account a because a < accounts,
    // and pulls from an empty position with nothing pending.
    Device reader;
    reader.deviceId = "load-reader-" + std::to_string(a);
    reader.client = std::make_unique<DeviceClient>(server.port(), reader.deviceId);
    reader.client->token = devices[static_cast<std::size_t>(a)].client->token;
    std::vector<std::string> logIds;
    ChainPosition at;
    ChainPosition head;
    for (int round = 0; round < 10000; ++round) {
      const auto r = reader.client->raw(
          "POST", "/v1/sync",
          R"({"last_seq":)" + std::to_string(at.lastSeq) + R"(,"last_hash":")" + at.lastHash + R"("})");
      if (r.status != 200) {
        problems.push_back("account " + std::to_string(a) + ": pull answered " + std::to_string(r.status));
        break;
      }
      const auto answer = json::parse(r.body);
      std::vector<ChainedRecord> batch;
      for (const auto& rec : answer["records"]) {
        batch.push_back({rec["seq"].get<std::uint64_t>(), rec["body"]});
        // Ids are collected in log order, so index i + 1 is the stored sequence number once
        // followChain has accepted the numbering.
        logIds.push_back(json::parse(rec["body"].get<std::string>())["record_id"].get<std::string>());
      }
      try {
        at = followChain(at, batch);  // numbering 1..N without gap or repeat
      } catch (const RecordsOutOfOrder&) {
        problems.push_back("account " + std::to_string(a) + ": log numbering has a gap or repeat");
        break;
      }
      head = {answer["head_seq"].get<std::uint64_t>(), answer["head_hash"].get<std::string>()};
      if (!answer.value("more", false)) break;
    }
    if (at != head)
      problems.push_back("account " + std::to_string(a) + ": recomputed chain differs from the head");
    std::map<std::string, std::uint64_t> position;
    for (std::size_t i = 0; i < logIds.size(); ++i) {
      if (!position.emplace(logIds[i], i + 1).second) {
        problems.push_back("account " + std::to_string(a) + ": record stored twice " + logIds[i]);
      }
    }
    totalRecords += logIds.size();
    // Every device of the account must find each acknowledged id at its acknowledged number, have
    // an empty outbox and stand at the head.
    for (const auto& d : devices) {
      if (d.account != a) continue;
      for (const auto& [id, seq] : d.acked) {
        auto it = position.find(id);
        if (it == position.end()) {
          problems.push_back(d.deviceId + ": acknowledged record missing " + id);
        } else if (it->second != seq) {
          problems.push_back(d.deviceId + ": record " + id + " acknowledged as " + std::to_string(seq) +
                             " but stored at " + std::to_string(it->second));
        }
      }
      if (!d.outbox.empty()) problems.push_back(d.deviceId + ": records never acknowledged");
      if (d.position != head)
        problems.push_back(d.deviceId + ": device chain differs from the server's head");
    }
  }

  std::vector<double> latencies;
  std::size_t acked = 0;
  std::uint64_t transportErrors = 0;
  for (auto& d : devices) {
    latencies.insert(latencies.end(), d.latenciesMs.begin(), d.latenciesMs.end());
    acked += d.acked.size();
    transportErrors += d.transportErrors;
    for (auto& p : d.problems) problems.push_back(d.deviceId + ": " + p);
  }
  server.stop();

  std::printf("server_load: backend=%s devices=%d accounts=%d seconds=%.1f seed=%u\n",
              o.backend == Backend::sqlite ? "sqlite" : "postgres", o.devices, o.accounts, seconds, o.seed);
  std::printf("  records acknowledged   %zu (%.0f records/s)\n", acked, static_cast<double>(acked) / seconds);
  std::printf("  records in the logs    %zu\n", totalRecords);
  std::printf("  POST /v1/sync          %zu answered, p50 %.2f ms, p99 %.2f ms\n", latencies.size(),
              percentile(latencies, 0.50), percentile(latencies, 0.99));
  std::printf("  faults survived        %d SIGKILL restarts, %llu requests cut off and retried\n", kills,
              static_cast<unsigned long long>(transportErrors));
  // Every acknowledged id was found in the logs above, so equal totals mean the logs hold nothing
  // beyond the acknowledged records.
  if (totalRecords != acked) problems.push_back("the logs hold records that no device saw acknowledged");
  std::printf("  checks                 %s\n", problems.empty() ? "all passed" : "FAILED");
  // Only the first 20 problems are printed; the exit code reflects all of them.
  for (std::size_t i = 0; i < problems.size() && i < 20; ++i) std::printf("    %s\n", problems[i].c_str());
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Options are read in key-value pairs; a trailing key without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--seconds")
      o.seconds = std::stoi(value);
    else if (key == "--devices")
      o.devices = std::stoi(value);
    else if (key == "--accounts")
      o.accounts = std::stoi(value);
    else if (key == "--kill-min-ms")
      o.killMinMs = std::stoi(value);
    else if (key == "--kill-max-ms")
      o.killMaxMs = std::stoi(value);
    else if (key == "--think-ms")
      o.thinkMs = std::stoi(value);
    else if (key == "--seed")
      o.seed = static_cast<unsigned>(std::stoul(value));
    else if (key == "--server")
      o.server = value;
    else if (key == "--backend")
      o.backend = value == "postgres" ? Backend::postgres : Backend::sqlite;
    else {
      std::cerr << "server_load: unknown option " << key << "\n";
      return 2;
    }
  }
  // Devices must be at least as many as accounts because each account is created by, and later
  // read with the token of, the device with the same index.
  if (o.accounts < 1 || o.devices < o.accounts || o.killMinMs > o.killMaxMs) {
    std::cerr << "server_load: need devices >= accounts >= 1 and kill-min-ms <= kill-max-ms\n";
    return 2;
  }
  try {
    // An exception from run, such as a failure to start the server, is reported and gives exit
    // code 1.
    return run(o);
  } catch (const std::exception& e) {
    std::cerr << "server_load: " << e.what() << "\n";
    return 1;
  }
}
