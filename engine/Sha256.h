// SHA-256 and HMAC-SHA-256, as plain functions over bytes: the journal's
// records are authenticated with the keyed hash, and the distribution's
// manifest names each file by its hash.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace worklane {

constexpr size_t kSha256Size = 32;

// Hashes a stream given in pieces of any size.
class Sha256 {
public:
    Sha256();
    void Update(const void* data, size_t size);
    // The hash of everything given so far; the object is spent afterwards.
    void Final(uint8_t digest[kSha256Size]);

private:
    void Block(const uint8_t* block);

    uint32_t m_state[8];
    uint64_t m_length = 0;  // bytes given so far
    uint8_t m_buffer[64];
    size_t m_buffered = 0;
};

void HmacSha256(const void* key, size_t keySize, const void* data, size_t size, uint8_t mac[kSha256Size]);

}  // namespace worklane
