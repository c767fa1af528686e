// Profile cipher: XXTEA (Corrected Block TEA) with the byte length carried as
// an extra word, then base64 over the build's own alphabet with '?' padding.
// Enciphered bytes may hold 0x00, so everything here works on lengths.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "config/Config.h"

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr char kPad = '?';
constexpr int kInvalid = -1;

// Makes the four key words from the first 16 key bytes. A shorter key is filled up with zero bytes
// and a longer one is cut, so bytes past the sixteenth have no effect.
std::array<uint32_t, 4> fixKey(const unsigned char* key, uint32_t keyLen) {
    unsigned char bytes[16] = {};
    if (key != nullptr) {
        std::memcpy(bytes, key, keyLen < 16 ? keyLen : 16);
    }
    std::array<uint32_t, 4> k{};
    for (int i = 0; i < 16; ++i) {
        k[static_cast<size_t>(i / 4)] |= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
    }
    return k;
}

// Little-endian words; the last partial word is zero-filled.
std::vector<uint32_t> toWords(const unsigned char* data, uint32_t len, bool withLength) {
    size_t n = (static_cast<size_t>(len) + 3) / 4;
    std::vector<uint32_t> v(n + (withLength ? 1 : 0), 0u);
    for (uint32_t i = 0; i < len; ++i) {
        // The first byte goes lowest: 01 02 03 04 becomes 0x04030201. toBytes shifts the same way,
        // so the stored form does not depend on the machine's byte order.
        v[i / 4] |= static_cast<uint32_t>(data[i]) << (8 * (i % 4));
    }
    if (withLength) {
        // The true length goes in the last word, because zero-filling hides how many bytes the
        // last data word held. Five bytes give two data words plus the length 5.
        v[n] = len;
    }
    return v;
}

// A malloc'ed copy of the first `len` bytes of the words, plus one zero byte.
unsigned char* toBytes(const std::vector<uint32_t>& v, uint32_t len) {
    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(len) + 1));
    if (out == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < len; ++i) {
        out[i] = static_cast<unsigned char>(v[i / 4] >> (8 * (i % 4)));
    }
    out[len] = 0;
    return out;
}

// The XXTEA mixing step, shared by both directions. y is the word after position p and z the one
// before it, wrapping at the ends; (p & 3) ^ e picks the key word. In the first round e is 2, so
// positions 0 to 3 use key words 2, 3, 0 and 1.
inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const std::array<uint32_t, 4>& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void encipher(std::vector<uint32_t>& v, const std::array<uint32_t, 4>& k) {
    const uint32_t n = static_cast<uint32_t>(v.size());
    // XXTEA needs two words. Empty text has just its length word, which both directions leave as
    // it is.
    if (n < 2) {
        return;
    }
    // Short blocks get more rounds: 2 words give 6 + 26 = 32, 3 words give 6 + 17 = 23, and more
    // than 52 words give 6. decipher must use the same formula.
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    uint32_t y = 0;
    while (rounds-- > 0) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = 0;
        for (; p < n - 1; ++p) {
            y = v[p + 1];
            // z takes the word's new value, so each change feeds into the next word.
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        // The loop ends with p at n - 1; the last word's neighbour is the first one, already
        // changed in this round.
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    }
}

void decipher(std::vector<uint32_t>& v, const std::array<uint32_t, 4>& k) {
    const uint32_t n = static_cast<uint32_t>(v.size());
    if (n < 2) {
        return;
    }
    uint32_t rounds = 6 + 52 / n;
    // The value encipher's sum ends on, wrapped to 32 bits in the same way; the rounds are then
    // undone from last to first.
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    uint32_t z = 0;
    while (rounds-- > 0) {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = n - 1;
        // Runs from the end down, the reverse of encipher, so that y and z hold the values the
        // word was mixed with. It ends with p at 0, which the step for the first word uses.
        for (; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}

// Character -> 6-bit value, kInvalid for characters outside the alphabet.
const std::array<int, 256>& reverseTable() {
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(kInvalid);
        const std::string& a = Config::base64Alphabet();
        for (size_t i = 0; i < a.size() && i < 64; ++i) {
            // The cast keeps characters above 0x7F from becoming negative indexes where char is
            // signed.
            t[static_cast<unsigned char>(a[i])] = static_cast<int>(i);
        }
        return t;
    }();
    return table;
}

inline char byteOf(int v) { return static_cast<char>(static_cast<unsigned char>(v & 0xFF)); }

// The text up to its first NUL, as the string forms take it.
std::string upToNul(const std::string& s) {
    const size_t nul = s.find('\0');
    return nul == std::string::npos ? s : s.substr(0, nul);
}

}  // namespace

const std::string& Config::base64Alphabet() {
    static const std::string alphabet = BUBBLE_PROFILE_BASE64_ALPHABET;
    return alphabet;
}

bool Config::checkBase64Alphabet(const std::string& alphabet) {
    if (alphabet.size() != 64) {
        return false;
    }
    bool seen[256] = {};
    for (char ch : alphabet) {
        const auto c = static_cast<unsigned char>(ch);
        // The pad is refused because decoding stops at it, and a repeated character because the
        // reverse table could hold just one of its two values.
        if (c < 0x20 || c > 0x7E || c == static_cast<unsigned char>(kPad) || seen[c]) {
            return false;
        }
        seen[c] = true;
    }
    return true;
}

unsigned char* Config::xxtea_encrypt(const unsigned char* data, uint32_t dataLen, const unsigned char* key,
                                     uint32_t keyLen, uint32_t* outLen) {
    if (outLen != nullptr) {
        *outLen = 0;
    }
    if (data == nullptr && dataLen > 0) {
        return nullptr;
    }
    // The length word must fit beside the data words.
    if (dataLen > 0xFFFFFFFFu - 8) {
        return nullptr;
    }
    const std::array<uint32_t, 4> k = fixKey(key, keyLen);
    std::vector<uint32_t> v = toWords(data, dataLen, true);
    encipher(v, k);
    // Cannot wrap: the largest accepted length, 0xFFFFFFF7, rounds up to 0xFFFFFFF8, and the
    // length word makes it 0xFFFFFFFC.
    const auto len = static_cast<uint32_t>(v.size() * 4);
    unsigned char* out = toBytes(v, len);
    if (out != nullptr && outLen != nullptr) {
        *outLen = len;
    }
    return out;
}

unsigned char* Config::xxtea_decrypt(const unsigned char* data, uint32_t dataLen, const unsigned char* key,
                                     uint32_t keyLen, uint32_t* outLen) {
    if (outLen != nullptr) {
        *outLen = 0;
    }
    if (data == nullptr || dataLen == 0) {
        return nullptr;
    }
    const std::array<uint32_t, 4> k = fixKey(key, keyLen);
    std::vector<uint32_t> v = toWords(data, dataLen, false);
    decipher(v, k);
    const int64_t m = static_cast<int64_t>(v.size()) * 4;
    // The last word should be the length stored by xxtea_encrypt. With m bytes in all, 4 of them
    // the length word and up to 3 of them filling, it must lie from m - 7 to m - 4: for 12 bytes,
    // 5 to 8. A wrong key or damaged data almost surely falls outside and gives null.
    const int64_t n = v.back();
    if (n < m - 7 || n > m - 4) {
        return nullptr;
    }
    unsigned char* out = toBytes(v, static_cast<uint32_t>(n));
    if (out != nullptr && outLen != nullptr) {
        *outLen = static_cast<uint32_t>(n);
    }
    return out;
}

std::string Config::base64_encode(const unsigned char* data, uint32_t len) {
    const std::string& a = base64Alphabet();
    std::string out;
    out.reserve((static_cast<size_t>(len) + 2) / 3 * 4);
    uint32_t i = 0;
    for (; i + 3 <= len; i += 3) {
        const unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        // Three bytes become four 6-bit indexes: 4D 61 6E gives 19, 22, 5 and 46.
        out += a[b0 >> 2];
        out += a[((b0 & 3u) << 4) | (b1 >> 4)];
        out += a[((b1 & 15u) << 2) | (b2 >> 6)];
        out += a[b2 & 63u];
    }
    const uint32_t rest = len - i;
    if (rest > 0) {
        const unsigned b0 = data[i];
        const unsigned b1 = rest > 1 ? data[i + 1] : 0u;
        out += a[b0 >> 2];
        out += a[((b0 & 3u) << 4) | (b1 >> 4)];
        if (rest > 1) {
            out += a[(b1 & 15u) << 2];
        } else {
            out += kPad;
        }
        out += kPad;
    }
    return out;
}

bool Config::base64_decode(const std::string& text, std::string& out) {
    out.clear();
    const std::array<int, 256>& rev = reverseTable();
    out.reserve(text.size() / 4 * 3 + 3);
    int group[4] = {};
    int k = 0;
    for (char ch : text) {
        if (ch == kPad) {
            break;
        }
        const int value = rev[static_cast<unsigned char>(ch)];
        if (value == kInvalid) {
            // Drops what was decoded so far, so a failure leaves no partial output.
            out.clear();
            return false;
        }
        group[k++] = value;
        if (k == 4) {
            // Reverses the encoder's split: 19 and 22 give 76 | 1 = 0x4D.
            out += byteOf((group[0] << 2) | ((group[1] & 48) >> 4));
            out += byteOf(((group[1] & 15) << 4) | ((group[2] & 60) >> 2));
            out += byteOf(((group[2] & 3) << 6) | group[3]);
            k = 0;
        }
    }
    // An unfinished group of two characters yields one byte and one of three yields two. A single
    // character holds just 6 bits, too few for a byte, and is dropped without an error.
    if (k > 1) {
        for (int j = k; j < 4; ++j) {
            group[j] = 0;
        }
        out += byteOf((group[0] << 2) | ((group[1] & 48) >> 4));
        if (k > 2) {
            out += byteOf(((group[1] & 15) << 4) | ((group[2] & 60) >> 2));
        }
    }
    return true;
}

std::string Config::base64_decode(const std::string& text) {
    std::string out;
    base64_decode(text, out);
    return out;
}

std::string Config::xxtea_encrypt(const std::string& text, const std::string& key) {
    const std::string plain = upToNul(text);
    // Both string forms cut the key at its first NUL, so the two directions work from the same key
    // bytes.
    const std::string k = upToNul(key);
    uint32_t len = 0;
    unsigned char* block =
        xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()), static_cast<uint32_t>(plain.size()),
                      reinterpret_cast<const unsigned char*>(k.data()), static_cast<uint32_t>(k.size()), &len);
    if (block == nullptr) {
        return std::string();
    }
    std::string stored = base64_encode(block, len);
    std::free(block);
    return stored;
}

std::string Config::xxtea_decrypt(const std::string& stored, const std::string& key) {
    // Returned for characters outside the alphabet and for a block that fails to decipher, empty
    // input included. It is not an empty string, since that is a valid result.
    static const std::string kFailed = "false_false";
    std::string bytes;
    if (!base64_decode(stored, bytes)) {
        return kFailed;
    }
    const std::string k = upToNul(key);
    uint32_t len = 0;
    unsigned char* plain =
        xxtea_decrypt(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                      reinterpret_cast<const unsigned char*>(k.data()), static_cast<uint32_t>(k.size()), &len);
    if (plain == nullptr) {
        return kFailed;
    }
    // Copied by length before the buffer is freed; the text is then cut at its first NUL, as it
    // was before enciphering.
    std::string text(reinterpret_cast<const char*>(plain), len);
    std::free(plain);
    return upToNul(text);
}
