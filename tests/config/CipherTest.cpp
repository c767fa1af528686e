// Profile cipher: XXTEA with the length word, the build's base64 alphabet
// with '?' padding, failures, key handling and bytes that hold 0x00.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/Config.h"

namespace {

// Standard base64 (A-Z a-z 0-9 + /, '=' padding), to compare with published vectors.
std::string standardBase64(const std::string& bytes) {
    static const char* const abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes. Three bytes make 24 bits, read as four 6-bit indexes from the top.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += abc[v & 63];
    }
    // One or two bytes are left and the absent ones count as zero. The single byte 0x4D gives the
    // indexes 19 and 16, then two padding signs: "TQ==".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Byte-form encipher of a string, as a string of exactly the enciphered bytes.
std::string encipherBytes(const std::string& data, const std::string& key) {
    uint32_t len = 0;
    // Data and key go in with explicit sizes, so zero bytes inside them count. The result is a
    // malloc'ed buffer owned by the caller, copied and freed below.
    unsigned char* out = Config::xxtea_encrypt(reinterpret_cast<const unsigned char*>(data.data()),
                                               static_cast<uint32_t>(data.size()),
                                               reinterpret_cast<const unsigned char*>(key.data()),
                                               static_cast<uint32_t>(key.size()), &len);
    EXPECT_NE(out, nullptr);
    // EXPECT_NE does not stop the test, so null is caught here before out[len] is read.
    if (out == nullptr) {
        return std::string();
    }
    EXPECT_EQ(out[len], 0);  // the uncounted zero byte
    std::string bytes(reinterpret_cast<const char*>(out), len);
    std::free(out);
    return bytes;
}

// Byte-form decipher; false when it fails.
bool decipherBytes(const std::string& data, const std::string& key, std::string& plain) {
    // A value no call here would produce: the check for 0 below shows that a failure resets the
    // length instead of leaving it alone.
    uint32_t len = 12345;
    unsigned char* out = Config::xxtea_decrypt(reinterpret_cast<const unsigned char*>(data.data()),
                                               static_cast<uint32_t>(data.size()),
                                               reinterpret_cast<const unsigned char*>(key.data()),
                                               static_cast<uint32_t>(key.size()), &len);
    if (out == nullptr) {
        EXPECT_EQ(len, 0u);
        return false;
    }
    EXPECT_EQ(out[len], 0);
    // plain is written only on success; after a failure it keeps what the caller had in it.
    plain.assign(reinterpret_cast<const char*>(out), len);
    std::free(out);
    return true;
}

std::string encode(const std::string& bytes) {
    return Config::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

// Sixteen characters, the full key size, so it is neither padded nor cut.
const char* const kKey = "Qv7#pL2m!Xr9@tZ4";

}  // namespace

TEST(ConfigCipher, MatchesThePublishedXxteaVector) {
    const std::string text = "Hello World! \xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\xAD\xE5\x9B\xBD"
                             "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3\xEF\xBC\x81";
    const std::string block = encipherBytes(text, "1234567890");
    // Compared in standard base64 because the build's alphabet may differ. The 39 bytes of text
    // are filled up to 40, and the length word makes 44, which is 60 characters with one '='.
    EXPECT_EQ(standardBase64(block), "D4t0rVXUDl3bnWdERhqJmFIanfn/6zAxAY9jD6n9MSMQNoD8TOS4rHHcGuE=");
    std::string plain;
    ASSERT_TRUE(decipherBytes(block, "1234567890", plain));
    EXPECT_EQ(plain, text);
}

// The text is filled up to whole 4-byte words and one length word is added; base64 then makes four
// characters of every three bytes begun. For 13 bytes: 16 + 4 = 20, seven groups, 28 characters,
// and one '?' because 20 leaves two bytes over.
TEST(ConfigCipher, BlockAndStoredLengthsFollowTheFraming) {
    struct Case {
        size_t textLen;
        size_t blockLen;
        size_t storedLen;
        size_t padding;
    };
    const std::vector<Case> cases = {
        {0, 4, 8, 2}, {1, 8, 12, 1}, {4, 8, 12, 1}, {10, 16, 24, 2}, {12, 16, 24, 2}, {13, 20, 28, 1}, {17, 24, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textLen);
        const std::string text(c.textLen, 'a');
        EXPECT_EQ(encipherBytes(text, kKey).size(), c.blockLen);
        const std::string stored = Config::xxtea_encrypt(text, kKey);
        ASSERT_EQ(stored.size(), c.storedLen);
        // The first '?' must sit where the padding begins: index 27 of 28 for the 13-byte text,
        // and nowhere when the block divides by three.
        EXPECT_EQ(stored.find('?'), c.padding == 0 ? std::string::npos : stored.size() - c.padding);
        EXPECT_EQ(stored.find_first_not_of(Config::base64Alphabet() + "?"), std::string::npos);
        EXPECT_EQ(Config::xxtea_decrypt(stored, kKey), text);
    }
}

TEST(ConfigCipher, EmptyTextIsOneUnchangedLengthWord) {
    // XXTEA needs at least two words to mix. A lone length word of 0 therefore stays four zero
    // bytes, whatever the key.
    EXPECT_EQ(encipherBytes("", kKey), std::string(4, '\0'));
    const std::string zero(1, Config::base64Alphabet()[0]);
    const std::string stored = Config::xxtea_encrypt("", kKey);
    // Four bytes are 32 bits, which take six characters of value 0 and two of padding.
    EXPECT_EQ(stored, zero + zero + zero + zero + zero + zero + "??");
    EXPECT_EQ(Config::xxtea_decrypt(stored, kKey), "");
}

TEST(ConfigBase64, PadsWithQuestionMarksAndStopsAtTheFirstOne) {
    const std::string& a = Config::base64Alphabet();
    // 0xFF 0xFF 0xFF is four times value 63; one byte 0x04 is values 1, 0.
    EXPECT_EQ(encode("\xFF\xFF\xFF"), std::string(4, a[63]));
    EXPECT_EQ(encode(std::string("\x04", 1)), std::string() + a[1] + a[0] + "??");
    // The bits 000001 000001 0000 are filled up with two zeros, giving the values 1, 1 and 0.
    EXPECT_EQ(encode("\x04\x10"), std::string() + a[1] + a[1] + a[0] + "?");
    EXPECT_EQ(encode(""), "");
    for (size_t n = 1; n <= 3; ++n) {
        const std::string bytes(n, '\x5A');
        const std::string text = encode(bytes);
        EXPECT_EQ(text.size(), 4u);
        // n bytes fill n + 1 characters, so the padding starts at index 2 for one byte and 3 for
        // two.
        EXPECT_EQ(text.find('?'), n == 3 ? std::string::npos : n + 1);
        EXPECT_EQ(Config::base64_decode(text), bytes);
    }
    // Anything after the first '?' is ignored, even characters outside the alphabet.
    const std::string head = encode("abcdef");
    // "abcdef" is six bytes, so head carries no padding and the '?' added here is the first one.
    EXPECT_EQ(Config::base64_decode(head + "?" + encode("zz") + "%%"), "abcdef");
    // A last group of one character gives nothing.
    EXPECT_EQ(Config::base64_decode(head + a[5]), "abcdef");
}

TEST(ConfigBase64, ACharacterOutsideTheAlphabetFailsTheDecode) {
    const std::string& a = Config::base64Alphabet();
    std::string outsider;
    // Searches for a character instead of naming one, since the alphabet belongs to the build. NUL
    // has its own case below, and '?' is skipped because it ends a decode without failing it.
    for (int c = 1; c < 256 && outsider.empty(); ++c) {
        if (c != '?' && a.find(static_cast<char>(c)) == std::string::npos) {
            outsider = std::string(1, static_cast<char>(c));
        }
    }
    ASSERT_FALSE(outsider.empty());
    const std::string stored = Config::xxtea_encrypt("{\"coin\":5}", kKey);
    std::string bytes;
    // The bad character comes first or between two groups. A newline fails as well: whitespace is
    // not skipped.
    for (const std::string& bad : {outsider + stored, stored.substr(0, 4) + outsider + stored.substr(4),
                                   std::string("\0", 1) + stored, std::string("\n") + stored}) {
        SCOPED_TRACE(::testing::PrintToString(bad));
        EXPECT_FALSE(Config::base64_decode(bad, bytes));
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(Config::xxtea_decrypt(bad, kKey), "false_false");
    }
    // The same text decodes without the added character, so the failures above are due to that
    // character alone.
    EXPECT_TRUE(Config::base64_decode(stored, bytes));
}

TEST(ConfigCipher, FailuresGiveFalseFalse) {
    const std::string text = "{\"coin\":1200,\"items\":[{\"id\":\"f\",\"value\":2}]}";
    const std::string stored = Config::xxtea_encrypt(text, kKey);
    ASSERT_EQ(Config::xxtea_decrypt(stored, kKey), text);
    std::string otherKey = kKey;
    // A single changed character is enough. XXTEA has no checksum of its own; the length word is
    // what lets a wrong key be noticed.
    otherKey[7] = 'x';
    EXPECT_EQ(Config::xxtea_decrypt(stored, otherKey), "false_false");
    EXPECT_EQ(Config::xxtea_decrypt("", kKey), "false_false");
    EXPECT_EQ(Config::xxtea_decrypt("????", kKey), "false_false");
    // The failure result fed back in fails again and does not pass for a text.
    EXPECT_EQ(Config::xxtea_decrypt("false_false", kKey), "false_false");
    // The 44-byte text makes a 48-byte block and 64 characters. Without the last eight, 42 bytes
    // remain, which is no whole number of words.
    EXPECT_EQ(Config::xxtea_decrypt(stored.substr(0, stored.size() - 8), kKey), "false_false");
    std::string damaged = stored;
    // Picks another valid character, different from the one in place, so base64 still decodes and
    // the cipher itself has to notice the damage.
    damaged[3] = damaged[3] == Config::base64Alphabet()[0] ? Config::base64Alphabet()[1] : Config::base64Alphabet()[0];
    EXPECT_EQ(Config::xxtea_decrypt(damaged, kKey), "false_false");
    std::string plain;
    EXPECT_FALSE(decipherBytes("", kKey, plain));
}

TEST(ConfigCipher, KeysArePaddedWithZerosOrCutToSixteenBytes) {
    const std::string text = "same text for every key";
    struct Case {
        std::string a, b;
    };
    // The explicit length 16 keeps the zeros that a plain literal would lose at the first NUL. The
    // 20-character key must act like its first 16.
    const std::vector<Case> same = {
        {"12345678", std::string("12345678\0\0\0\0\0\0\0\0", 16)},
        {"abcdefghijklmnopqrst", "abcdefghijklmnop"},
        {"", std::string(16, '\0')},
    };
    for (const Case& c : same) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(encipherBytes(text, c.a), encipherBytes(text, c.b));
    }
    // The string forms take the key up to its first NUL.
    EXPECT_EQ(Config::xxtea_encrypt(text, std::string("12345678\0junk", 13)), Config::xxtea_encrypt(text, "12345678"));
    // Enciphered with the short key and deciphered with the one that has bytes after a NUL, so
    // both directions must cut the key alike.
    EXPECT_EQ(Config::xxtea_decrypt(Config::xxtea_encrypt(text, "12345678"), std::string("12345678\0zz", 11)), text);
    // The counterpart to the equalities: a difference inside the first sixteen bytes does change
    // the block.
    EXPECT_NE(encipherBytes(text, "12345678"), encipherBytes(text, "12345679"));
}

TEST(ConfigCipher, TheStringFormsTakeTheTextUpToItsFirstNul) {
    // The length 7 puts the NUL and "def" into the argument; without it the literal would already
    // end at "abc" and prove nothing.
    const std::string stored = Config::xxtea_encrypt(std::string("abc\0def", 7), kKey);
    EXPECT_EQ(stored, Config::xxtea_encrypt("abc", kKey));
    EXPECT_EQ(Config::xxtea_decrypt(stored, kKey), "abc");
}

TEST(ConfigCipher, RoundTripsTexts) {
    std::string longText = "{\"_userID_str\":\"1766700000_4242\",\"items\":[";
    for (int i = 0; i < 200; ++i) {
        // Every item ends with a comma, so the "{}" added after the loop closes the list as valid
        // JSON.
        longText += "{\"id\":\"i" + std::to_string(i) + "\",\"value\":" + std::to_string(i * 7) + "},";
    }
    longText += "{}]}";
    // XXTEA runs 6 + 52 / n rounds over n words. The texts span both ends: "a" makes two words and
    // 32 rounds, the thousand 'z' make 251 words and 6 rounds.
    for (const std::string& text : {std::string("a"), std::string("{}"), std::string("Hello World! \xE4\xBD\xA0\xE5\xA5\xBD"),
                                    std::string(1000, 'z'), longText}) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(Config::xxtea_decrypt(Config::xxtea_encrypt(text, kKey), kKey), text);
    }
}

TEST(ConfigCipher, BytesHoldingZeroRoundTrip) {
    // Plain bytes with zeros inside, through the byte forms.
    const std::string data("\0a\0\0b\0c\0\0\0", 10);
    const std::string block = encipherBytes(data, kKey);
    std::string plain;
    ASSERT_TRUE(decipherBytes(block, kKey, plain));
    // The data ends in three zeros and two more fill it up to 12 bytes; only the length word tells
    // them apart.
    EXPECT_EQ(plain, data);
    std::string decoded;
    ASSERT_TRUE(Config::base64_decode(encode(block), decoded));
    EXPECT_EQ(decoded, block);

    // Texts whose enciphered block holds 0x00 bytes still round-trip through
    // the string forms.
    int found = 0;
    // Whether a block holds a zero byte cannot be seen from the text, so counter values are tried
    // until five do. Enciphering is deterministic, so every run finds the same ones.
    for (int i = 0; i < 2000 && found < 5; ++i) {
        const std::string text = "{\"coin\":" + std::to_string(i) + "}";
        const std::string b = encipherBytes(text, kKey);
        if (b.find('\0') == std::string::npos) {
            continue;
        }
        ++found;
        EXPECT_EQ(Config::base64_decode(encode(b)), b);
        EXPECT_EQ(Config::xxtea_decrypt(Config::xxtea_encrypt(text, kKey), kKey), text) << text;
    }
    // Without this the test would pass even if no block with a zero byte had been tried.
    EXPECT_EQ(found, 5);
}

TEST(ConfigCipher, EncipheringIsDeterministic) {
    const std::string text = "{\"vit\":5}";
    // No random part goes into the result; the comparisons of two enciphered texts in this file
    // depend on that.
    EXPECT_EQ(Config::xxtea_encrypt(text, kKey), Config::xxtea_encrypt(text, kKey));
}

TEST(ConfigBase64Alphabet, TheBuildAlphabetIsValid) {
    EXPECT_TRUE(Config::checkBase64Alphabet(Config::base64Alphabet()));
    // One character for each 6-bit value, 0 to 63.
    EXPECT_EQ(Config::base64Alphabet().size(), 64u);
}

TEST(ConfigBase64Alphabet, RejectsBadAlphabets) {
    const std::string standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    struct Case {
        const char* why;
        std::string alphabet;
        bool valid;
    };
    // Changes one character of a copy and keeps the length at 64, so such a case is judged by its
    // character and not by its size.
    auto with = [&standard](size_t i, char c) {
        std::string s = standard;
        s[i] = c;
        return s;
    };
    const std::vector<Case> cases = {
        {"standard", standard, true},
        {"63 characters", standard.substr(0, 63), false},
        {"65 characters", standard + "-", false},
        {"a duplicate", with(5, 'A'), false},
        {"the padding character", with(63, '?'), false},
        {"a NUL", with(10, '\0'), false},
        {"a control character", with(10, '\n'), false},
        {"DEL", with(10, '\x7F'), false},
        {"a byte above ASCII", with(10, '\xC3'), false},
        {"printable punctuation", with(62, '~'), true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Config::checkBase64Alphabet(c.alphabet), c.valid) << c.why;
    }
}
