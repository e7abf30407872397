/*
 * Password hashing, session tokens and token comparison over libsodium; initCrypto must run before
 * any of the others.
 */
#include "server/auth.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

#include "domain/chain.h"

namespace vantory::server {

void initCrypto() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string hashPassword(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  // The result is an Argon2id string that carries its own salt and limits, so verifyPassword needs
  // only the hash and the password.
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), passwordOpsLimit, passwordMemLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("out of memory while hashing a password");
  }
  return std::string(out);
}

bool verifyPassword(const std::string& hash, std::string_view password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void verifyAgainstDummy(std::string_view password) {
  // Built on the first call; checking against it costs as much as a real check, so an unknown
  // account answers no faster than a wrong password.
  static const std::string dummy = hashPassword("not a password anyone has");
  (void)verifyPassword(dummy, password);
}

std::string newToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // 32 bytes give 43 URL-safe characters without padding; the buffer also holds the terminating
  // zero.
  char out[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(out, sizeof out, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  sodium_memzero(bytes, sizeof bytes);
  return std::string(out);
}

std::string tokenDigest(std::string_view token) {
  return sha256Hex(token);
}

bool digestsEqual(std::string_view a, std::string_view b) {
  // Equal lengths are compared in constant time; different lengths return false at once.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vantory::server
