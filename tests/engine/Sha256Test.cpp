#include "engine/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using worklane::HmacSha256;
using worklane::kSha256Size;
using worklane::Sha256;

std::string Hex(const uint8_t* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 15];
    }
    return s;
}

std::string HashOf(const std::string& text, size_t piece)
{
    Sha256 h;
    for (size_t at = 0; at < text.size(); at += piece)
        h.Update(text.data() + at, std::min(piece, text.size() - at));
    uint8_t digest[kSha256Size];
    h.Final(digest);
    return Hex(digest, sizeof digest);
}

// The published test vectors, each fed whole and in awkward pieces, so
// that the buffering across block edges is exercised as well.
TEST(Sha256, PublishedVectors)
{
    struct Case {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        for (size_t piece : {size_t(1000000), size_t(1), size_t(63), size_t(65)})
            EXPECT_EQ(HashOf(c.text, piece), c.digest) << c.text.size() << " bytes in pieces of " << piece;
    }
}

// RFC 4231, test cases 1, 2, 3 and 6 (a key longer than a block).
TEST(Sha256, KeyedHashVectors)
{
    struct Case {
        std::string key;
        std::string data;
        const char* mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const Case& c : cases) {
        uint8_t mac[kSha256Size];
        HmacSha256(c.key.data(), c.key.size(), c.data.data(), c.data.size(), mac);
        EXPECT_EQ(Hex(mac, sizeof mac), c.mac) << c.data;
    }
}

}  // namespace
