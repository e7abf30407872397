// Validation of a typical new trade and hashing of chain positions.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "domain/chain.h"
#include "domain/record_builders.h"
#include "domain/records.h"

namespace vantory {
namespace {

// Builds a trade-add record through the record builder, turns it into a full record with a record
// id, a device id and a recorded time, and returns its JSON; the recorded time lies 59.877 seconds
// before the `now` the validation benchmark passes.
Json typicalTrade() {
  return tradeAdd("0193a1b2-5e7b-7c3d-8e4f-a1b2c3d4e5f7",
                  {.portfolioId = "0193a1b2-0000-7000-8000-000000000001",
                   .ticker = "VOLV-B.ST",
                   .shares = 25,
                   .priceNative = 251.35,
                   .nativeCurrency = "SEK",
                   .enteredPrice = 251.35,
                   .enteredCurrency = "SEK",
                   .tradeTime = "2025-05-30T09:12:45.000Z",
                   .priceSource = "market",
                   .broker = "Avanza",
                   .order = KeyOrder::model})
      .toRec("0193a1b2-5e7b-7c3d-8e4f-a1b2c3d4e5f6", "0193a1b2-0000-7000-8000-00000000d001",
             parseIsoInstant("2025-06-01T11:59:00.123Z").value())
      .toJson();
}

void BM_ValidateTradeAdd(benchmark::State& state) {
  const Json record = typicalTrade();
  const Instant now = parseIsoInstant("2025-06-01T12:00:00Z").value();
  for (auto _ : state) {
    auto message = validateRecord(record, now);
    benchmark::DoNotOptimize(message);
  }
  // One record is validated per iteration, so items per second is records validated per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValidateTradeAdd);

// The trade's JSON text is padded with spaces to exactly 400 bytes, or cut to 400 if the dump is
// longer, so both hashing benchmarks work on the same input size.
std::string body400() {
  std::string body = typicalTrade().dump();
  body.resize(400, ' ');
  return body;
}

void BM_NextHash400(benchmark::State& state) {
  const std::string body = body400();
  // The chain starts from zeroHash, and each result is fed back with the next sequence number (1,
  // 2, 3, …), so every call hashes a new chain position rather than repeating one input.
  std::string hash{zeroHash};
  std::uint64_t seq = 0;
  for (auto _ : state) {
    hash = nextHash(hash, ++seq, body);
    benchmark::DoNotOptimize(hash);
  }
  // Counting the 400 body bytes per call makes the throughput directly comparable with
  // BM_RawSha256_400.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_NextHash400);

// The floor: one SHA-256 over the same 400 bytes with a reused context and no hex text.
void BM_RawSha256_400(benchmark::State& state) {
  const std::string body = body400();
  // The digest and context are fetched and allocated once outside the timed loop;
  // EVP_DigestInit_ex2 resets the context at the start of each round, and both are freed after the
  // loop.
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex2(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, body.data(), body.size());
    EVP_DigestFinal_ex(ctx, digest, &len);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_RawSha256_400);

}  // namespace
}  // namespace vantory
