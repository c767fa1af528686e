/*
 * Finds data files under a resource root and its search paths, reads them whole and turns
 * enciphered ones back into plain bytes. fullPath() and readBytes() share one lookup order: an
 * absolute path stands alone, while a relative one is normalised and tried under the root, then
 * under each search path. Relative names that climb above their start are refused before the disk
 * is touched. Data beginning with the signature goes through decipher(), which checks length,
 * padding and check word. Failed reads come back as an empty string, just as an empty file does.
 */
#include "engine/FileLayer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

#include "engine/Log.h"

namespace engine {
namespace {

const char* const kTag = "file";

// Resource cipher: XXTEA (corrected block TEA) over
//   [payload length][FNV-1a of the payload][payload, zero-padded to whole words]
// all little-endian, behind the 8-byte signature. The check word tells a wrong key.
const uint32_t kDelta = 0x9e3779b9u;

uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t k[4]) {
    // Mixes a word's two neighbours y and z with the running sum. The key word is picked by
    // position and round, so equal words at different places are treated differently.
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3u) ^ e] ^ z));
}

void xxteaEncode(std::vector<uint32_t>& v, const uint32_t k[4]) {
    const uint32_t n = static_cast<uint32_t>(v.size());
    if (n < 2) return;
    // Short blocks get more rounds: 32 for 2 words, 6 for 53 or more.
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3u;
        uint32_t p = 0;
        for (; p < n - 1; ++p) {
            uint32_t y = v[p + 1];
            // z takes the word just changed, so each change feeds into the next word.
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        // The last word's right neighbour wraps round to v[0], which this round has already
        // changed.
        uint32_t y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    }
}

void xxteaDecode(std::vector<uint32_t>& v, const uint32_t k[4]) {
    const uint32_t n = static_cast<uint32_t>(v.size());
    if (n < 2) return;
    uint32_t rounds = 6 + 52 / n;
    // The sum the encoder ended with, wrapping modulo 2^32 in the same way; it is then counted
    // down.
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    while (rounds-- > 0) {
        uint32_t e = (sum >> 2) & 3u;
        uint32_t p = n - 1;
        // Goes from the last word to the first, the reverse of encoding, so both neighbours hold
        // the values they had when the word was encoded.
        for (; p > 0; --p) {
            uint32_t z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        uint32_t z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}

// The key's first 16 bytes, zero-padded.
void keyWords(const std::string& key, uint32_t k[4]) {
    unsigned char b[16] = {};
    std::memcpy(b, key.data(), std::min<size_t>(key.size(), 16));
    for (int i = 0; i < 4; ++i)
        k[i] = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
               uint32_t(b[4 * i + 3]) << 24;
}

uint32_t fnv1a(const std::string& bytes) {
    uint32_t h = 2166136261u;
    // The unsigned loop variable matters: a signed char above 127 would be sign-extended and alter
    // the upper bits of the hash.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

uint32_t loadWord(const unsigned char* p) {
    // Built byte by byte, so neither the host's byte order nor the alignment of p matters.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void storeWord(unsigned char* p, uint32_t w) {
    p[0] = static_cast<unsigned char>(w);
    p[1] = static_cast<unsigned char>(w >> 8);
    p[2] = static_cast<unsigned char>(w >> 16);
    p[3] = static_cast<unsigned char>(w >> 24);
}

bool isAbsolute(const std::string& p) { return !p.empty() && p[0] == '/'; }

std::string stripTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// True when every component is a plain name (no "", "." or ".."): the path is its own
// normal form.
bool isPlainRelative(const std::string& rel) {
    size_t start = 0;
    // The <= lets a trailing slash produce an empty last component, so "a/" and the empty string
    // are both not plain.
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        const size_t len = end - start;
        if (len == 0 || (rel[start] == '.' && (len == 1 || (len == 2 && rel[start + 1] == '.')))) return false;
        start = end + 1;
    }
    return true;
}

// Lexically normalised relative path; false when it climbs above its start.
bool normaliseRelative(const std::string& rel, std::string& out) {
    // Most names come in normal form already; they need no splitting.
    if (isPlainRelative(rel)) {
        out = rel;
        return true;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= rel.size()) {
        size_t j = rel.find('/', i);
        if (j == std::string::npos) j = rel.size();
        std::string part = rel.substr(i, j - i);
        if (part == "..") {
            // "a/./b/../c" becomes "a/c", while "a/../.." finds nothing left to drop and fails.
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    // Input such as "." or "a/.." succeeds with an empty result, which the callers refuse
    // themselves.
    out.clear();
    for (const std::string& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return true;
}

std::string join(const std::string& base, const std::string& rel) {
    // With no base the name stays as it is, relative to the working directory.
    if (base.empty()) return rel;
    std::string out;
    out.reserve(base.size() + 1 + rel.size());
    out += base;
    if (base.back() != '/') out += '/';
    out += rel;
    return out;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const char FileLayer::kSignature[8] = {'\x89', 'R', 'S', 'C', '\r', '\n', '\x1a', '\n'};

FileLayer& FileLayer::instance() {
    static FileLayer f;
    return f;
}

void FileLayer::setRoot(const std::string& root) { root_ = stripTrailingSlashes(root); }

const std::string& FileLayer::getRoot() { return root_; }

void FileLayer::addSearchPath(const std::string& path, bool front) {
    // Stripped before the comparison, so "data/" and "data" count as one entry. An entry already
    // present keeps its place, even when front is set.
    std::string p = stripTrailingSlashes(path);
    // A second entry for the same place would only slow every miss down.
    if (std::find(searchPaths_.begin(), searchPaths_.end(), p) != searchPaths_.end()) return;
    if (front)
        searchPaths_.insert(searchPaths_.begin(), p);
    else
        searchPaths_.push_back(p);
}

const std::vector<std::string>& FileLayer::getSearchPaths() { return searchPaths_; }

void FileLayer::setResourceKey(const std::string& key) { key_ = key; }

const std::string& FileLayer::getResourceKey() { return key_; }

std::string FileLayer::fullPath(const std::string& relative) {
    if (relative.empty()) return std::string();
    // Absolute paths bypass the root, the search paths and the normalisation.
    if (isAbsolute(relative)) return isRegularFile(relative) ? relative : std::string();
    std::string rel;
    if (!normaliseRelative(relative, rel) || rel.empty()) {
        logWarn(kTag, "refused path \"%s\": outside the resource root", relative.c_str());
        return std::string();
    }
    std::string candidate = join(root_, rel);
    if (isRegularFile(candidate)) return candidate;
    for (const std::string& sp : searchPaths_) {
        // A relative search path is taken from the root as it stands at lookup, so a later
        // setRoot() moves it too.
        std::string base = isAbsolute(sp) ? sp : join(root_, sp);
        candidate = join(base, rel);
        if (isRegularFile(candidate)) return candidate;
    }
    return std::string();
}

bool FileLayer::exists(const std::string& relative) { return !fullPath(relative).empty(); }

namespace {

// Missing lets the lookup go on to the next place. Failed ends it, so a file that is too large or
// unreadable is not silently replaced by another of the same name.
enum class ReadResult { Missing, Failed, Ok };

// One open per candidate: a miss costs a single failed open, a hit an open,
// an fstat and one sized read. Non-blocking, so that a FIFO or device in place of a data
// file is refused instead of waiting for a writer forever.
ReadResult readRegularFile(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ReadResult::Missing;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (!S_ISDIR(st.st_mode)) logError(kTag, "\"%s\" is not a regular file; not read", path.c_str());
        return ReadResult::Missing;
    }
    if (static_cast<unsigned long long>(st.st_size) > FileLayer::kMaxFileBytes) {
        ::close(fd);
        logError(kTag, "\"%s\" is %lld bytes, above the %llu-byte limit; not read", path.c_str(),
                 static_cast<long long>(st.st_size), static_cast<unsigned long long>(FileLayer::kMaxFileBytes));
        return ReadResult::Failed;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, &out[done], out.size() - done);
        // A read interrupted by a signal is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        // Zero here means the file ended before the size fstat reported.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // A partial file is thrown away, so the caller gets all the bytes or none.
    if (done != out.size()) {
        out.clear();
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

}  // namespace

std::string FileLayer::readBytes(const std::string& relative) {
    if (relative.empty()) return std::string();
    std::string data;
    ReadResult result = ReadResult::Missing;
    // Each candidate in lookup order; a later one is only built when the earlier is missing.
    auto attempt = [&data, &result](const std::string& path) {
        result = readRegularFile(path, data);
        if (result == ReadResult::Failed) logError(kTag, "cannot read \"%s\"", path.c_str());
        // True ends the search, after a failed read as well as a good one.
        return result != ReadResult::Missing;
    };
    if (isAbsolute(relative)) {
        attempt(relative);
    } else {
        std::string rel;
        if (!normaliseRelative(relative, rel) || rel.empty()) {
            logWarn(kTag, "refused path \"%s\": outside the resource root", relative.c_str());
            return std::string();
        }
        if (!attempt(join(root_, rel))) {
            for (const std::string& sp : searchPaths_) {
                if (attempt(join(isAbsolute(sp) ? sp : join(root_, sp), rel))) break;
            }
        }
    }
    if (result != ReadResult::Ok) return std::string();
    // Files without the signature are returned unchanged, so plain and enciphered files can lie
    // side by side.
    if (!isEnciphered(data)) return data;
    if (key_.empty()) {
        logError(kTag, "\"%s\" is enciphered but no resource key is set", relative.c_str());
        return std::string();
    }
    std::string plain;
    if (!decipher(data, key_, plain)) {
        logError(kTag, "\"%s\" does not decipher with the resource key", relative.c_str());
        return std::string();
    }
    return plain;
}

std::string FileLayer::readString(const std::string& relative) { return readBytes(relative); }

void FileLayer::reset() {
    root_.clear();
    searchPaths_.clear();
    key_.clear();
}

std::string FileLayer::encipher(const std::string& bytes, const std::string& key) {
    // Rounded up to whole words: 5 bytes take 2 words, so with the two header words and the
    // signature the result has 24 bytes.
    size_t payloadWords = (bytes.size() + 3) / 4;
    std::vector<unsigned char> buf((2 + payloadWords) * 4, 0);
    storeWord(&buf[0], static_cast<uint32_t>(bytes.size()));
    storeWord(&buf[4], fnv1a(bytes));
    if (!bytes.empty()) std::memcpy(&buf[8], bytes.data(), bytes.size());
    std::vector<uint32_t> v(2 + payloadWords);
    for (size_t i = 0; i < v.size(); ++i) v[i] = loadWord(&buf[4 * i]);
    uint32_t k[4];
    keyWords(key, k);
    xxteaEncode(v, k);
    // The signature has no terminating zero, so its size is given explicitly.
    std::string out(kSignature, sizeof kSignature);
    out.resize(sizeof kSignature + v.size() * 4);
    for (size_t i = 0; i < v.size(); ++i)
        storeWord(reinterpret_cast<unsigned char*>(&out[sizeof kSignature + 4 * i]), v[i]);
    return out;
}

bool FileLayer::isEnciphered(const std::string& bytes) {
    return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

bool FileLayer::decipher(const std::string& data, const std::string& key, std::string& out) {
    // Cleared at the start and filled only at the end, so out is empty whenever the result is
    // false.
    out.clear();
    if (!isEnciphered(data)) return false;
    size_t body = data.size() - sizeof kSignature;
    // The length and check words must be there, and the cipher works on whole words only.
    if (body < 8 || body % 4 != 0) return false;
    std::vector<uint32_t> v(body / 4);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + sizeof kSignature;
    for (size_t i = 0; i < v.size(); ++i) v[i] = loadWord(p + 4 * i);
    uint32_t k[4];
    keyWords(key, k);
    xxteaDecode(v, k);
    size_t capacity = (v.size() - 2) * 4;
    size_t length = v[0];
    // The padding can be 0 to 3 bytes, so a capacity of 8 admits lengths 5 to 8. A wrong key
    // usually yields a length outside this range and stops here.
    if (length > capacity || capacity - length >= 4) return false;
    std::string plain(capacity, '\0');
    for (size_t i = 2; i < v.size(); ++i) storeWord(reinterpret_cast<unsigned char*>(&plain[(i - 2) * 4]), v[i]);
    // The encoder pads with zeros, so any other byte there means wrong key or altered data.
    for (size_t i = length; i < capacity; ++i)
        if (plain[i] != '\0') return false;
    plain.resize(length);
    // The final test covers the payload itself, once length and padding look right.
    if (fnv1a(plain) != v[1]) return false;
    out.swap(plain);
    return true;
}

}  // namespace engine
