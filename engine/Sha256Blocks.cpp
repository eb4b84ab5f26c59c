// SHA-256's compression of whole 64-byte blocks with the processor's own
// SHA instructions, where it has them: the manifest's check hashes every
// byte a run copies, and the plain code takes several times as long as the
// copy itself. Chosen once, at the first use, from what CPUID reports.
#include "engine/Sha256Blocks.h"

#include <cpuid.h>
#include <immintrin.h>

namespace worklane {

namespace {

// Turns the caller's eight state words and a run of 64-byte blocks into the next state, and tells
// whether the processor can do so. Callers must get true from the query before passing blocks, as
// nothing on the block path checks again. Padding and the message length are left to them. The
// table is aligned to 16 bytes because the rounds read it with aligned loads, which fault
// otherwise.
alignas(16) constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The state is kept as the instructions want it: ABEF and CDGH.
__attribute__((target("sha,sse4.1,ssse3"), force_align_arg_pointer)) void ShaNiBlocks(uint32_t state[8],
                                                                                      const uint8_t* data,
                                                                                      size_t blocks)
{
    // Reverses the bytes in each 32-bit word, as SHA-256 reads big-endian: 61 62 63 80 becomes
    // 0x61626380.
    const __m128i order = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    t = _mm_shuffle_epi32(t, 0xB1);
    s1 = _mm_shuffle_epi32(s1, 0x1B);
    // From the lowest lane up, t holds B A D C and s1 holds H G F E, so this yields F E B A, and
    // the blend H G D C.
    __m128i s0 = _mm_alignr_epi8(t, s1, 8);
    s1 = _mm_blend_epi16(s1, t, 0xF0);
    for (; blocks; --blocks, data += 64) {
        const __m128i abef = s0, cdgh = s1;
        __m128i w[16];
        for (int i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), order);
        // For i = 4 the alignr picks words 9 to 12, the W[t-7] terms of words 16 to 19.
        for (int i = 4; i < 16; ++i)
            w[i] = _mm_sha256msg2_epu32(
                _mm_add_epi32(_mm_sha256msg1_epu32(w[i - 4], w[i - 3]), _mm_alignr_epi8(w[i - 1], w[i - 2], 4)),
                w[i - 1]);
        for (int i = 0; i < 16; ++i) {
            __m128i m = _mm_add_epi32(w[i], _mm_load_si128(reinterpret_cast<const __m128i*>(&kRound[4 * i])));
            // Two rounds use the low two words of m and return the new ABEF; the old ABEF serves
            // as the new CDGH. The second call swaps the roles back, so s0 is ABEF again after
            // four rounds.
            s1 = _mm_sha256rnds2_epu32(s1, s0, m);
            s0 = _mm_sha256rnds2_epu32(s0, s1, _mm_shuffle_epi32(m, 0x0E));
        }
        s0 = _mm_add_epi32(s0, abef);
        s1 = _mm_add_epi32(s1, cdgh);
    }
    // Undoes the lane order of the entry, so zero blocks leave the state as it was.
    t = _mm_shuffle_epi32(s0, 0x1B);
    s1 = _mm_shuffle_epi32(s1, 0xB1);
    s0 = _mm_blend_epi16(t, s1, 0xF0);
    s1 = _mm_alignr_epi8(s1, t, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), s1);
}

bool HasShaInstructions()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    // __cpuid_count does not check the highest leaf itself, so leaf 7 is asked for only where it
    // exists.
    if (!ssse3 || !sse41 || __get_cpuid_max(0, nullptr) < 7)
        return false;
    __cpuid_count(7, 0, a, b, c, d);
    return b & (1u << 29);
}

}  // namespace

bool Sha256InstructionsUsed()
{
    static const bool used = HasShaInstructions();
    return used;
}

void Sha256InstructionBlocks(uint32_t state[8], const uint8_t* data, size_t blocks)
{
    ShaNiBlocks(state, data, blocks);
}

}  // namespace worklane
