#pragma once

// Password hashes and session tokens.

#include <string>
#include <string_view>

namespace vantory::server {

// argon2id through libsodium at 19 MiB and 2 passes: the floor for interactive log-ins.
inline constexpr unsigned long long passwordOpsLimit = 2;
inline constexpr std::size_t passwordMemLimit = 19U * 1024U * 1024U;

// Initialises libsodium; call once before any other function here. Throws std::runtime_error.
void initCrypto();

// The encoded argon2id hash (algorithm, parameters and salt included).
std::string hashPassword(std::string_view password);
bool verifyPassword(const std::string& hash, std::string_view password);
// Burns the time of one verification, so that an unknown user name takes as long as a wrong password.
void verifyAgainstDummy(std::string_view password);

// A fresh session token: 256 random bits, URL-safe base64 without padding.
std::string newToken();
// What the store keeps of a token: its SHA-256 as hexadecimal text.
std::string tokenDigest(std::string_view token);
// Constant-time equality of two digests.
bool digestsEqual(std::string_view a, std::string_view b);

}  // namespace vantory::server
