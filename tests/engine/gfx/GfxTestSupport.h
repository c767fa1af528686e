/*
 * Puts the engine's singletons into a known state before a test body runs and clears them again
 * afterwards, so tests do not see each other's files or cached pictures. SetUp points the file
 * layer at the fixtures and starts a scene; the body then moves time forward through step, and
 * TearDown settles texture loading before it empties the caches. The picture builders need no
 * files: makePng wraps a stored deflate block in checksummed chunks, and makeGreyJpeg puts marker
 * segments together by hand.
 */
#pragma once
// Shared set-up of the gfx tests: the file layer on the fixtures folder, empty caches, a
// running scene, and small pictures built from bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/FileLayer.h"
#include "engine/Layout.h"
#include "engine/Particle.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

namespace gfxtest {

inline std::string fixturesDir() {
    return (std::filesystem::path(__FILE__).parent_path() / "fixtures").string();
}

// A non-empty BUBBLE_CONTENT wins; a set but empty one counts as unset. Otherwise four parent
// steps climb from tests/engine/gfx/GfxTestSupport.h to the folder that holds tests, where content
// is expected.
inline std::string contentDir() {
    const char* env = std::getenv("BUBBLE_CONTENT");
    if (env != nullptr && *env != '\0') return env;
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
            "content")
        .string();
}

inline uint32_t crc32(const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        // The subtraction turns the low bit into a mask, 0 or all ones, so the polynomial is
        // applied when a 1 is shifted out.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline void put32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

// An RGBA8 PNG with its pixel data in one stored (uncompressed) deflate block.
inline std::string makePng(int w, int h, const std::vector<uint8_t>& rgba) {
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back('\0');  // filter: none
        raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<size_t>(y) * w * 4,
                   static_cast<size_t>(w) * 4);
    }
    std::string z = "\x78\x01";
    z.push_back('\x01');  // final stored block
    // The block's length field has 16 bits, so h * (1 + 4 * w) must not pass 65535. A 2 × 3
    // picture gives 3 * 9 = 27, written low byte first as 1B 00 and then inverted as E4 FF.
    const uint16_t len = static_cast<uint16_t>(raw.size());
    z.push_back(static_cast<char>(len & 0xFF));
    z.push_back(static_cast<char>(len >> 8));
    z.push_back(static_cast<char>(~len & 0xFF));
    z.push_back(static_cast<char>((~len >> 8) & 0xFF));
    z += raw;
    // Adler-32 of the rows with their filter bytes; put32 writes it high byte first, unlike the
    // block length.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    auto chunk = [](const std::string& type, const std::string& data) {
        std::string out;
        put32(out, static_cast<uint32_t>(data.size()));
        out += type + data;
        put32(out, crc32(type + data));
        return out;
    };
    std::string ihdr;
    put32(ihdr, static_cast<uint32_t>(w));
    put32(ihdr, static_cast<uint32_t>(h));
    // The length is given because the bytes include zeros, at which a plain C string would end.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) +
           chunk("IEND", "");
}

// An 8 × 8 baseline grey JPEG: one DC-only block, every pixel 128.
inline std::string makeGreyJpeg() {
    auto segment = [](unsigned char marker, const std::string& payload) {
        std::string out = {'\xFF', static_cast<char>(marker)};
        // A segment's length counts its own two bytes: the 65 bytes of quant give 67, written 00
        // 43.
        const size_t n = payload.size() + 2;
        out.push_back(static_cast<char>(n >> 8));
        out.push_back(static_cast<char>(n & 0xFF));
        return out + payload;
    };
    const std::string one(1, '\x01');
    std::string quant = std::string(1, '\0') + std::string(64, '\x01');
    std::string frame("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9);
    std::string counts = one + std::string(15, '\0');  // one code of length 1
    std::string dc = std::string(1, '\x00') + counts + std::string(1, '\0');  // symbol: size 0
    std::string ac = std::string(1, '\x10') + counts + std::string(1, '\0');  // symbol: EOB
    std::string scan("\x01\x01\x00\x00\x3F\x00", 6);
    // The scan byte 3F is 00111111: the first 0 is the DC code for no difference, the second ends
    // the block, and the ones are padding. With no coefficients, the level shift alone gives 128.
    return std::string("\xFF\xD8", 2) + segment(0xDB, quant) + segment(0xC0, frame) +
           segment(0xC4, dc) + segment(0xC4, ac) + segment(0xDA, scan) + std::string("\x3F", 1) +
           std::string("\xFF\xD9", 2);
}

// File layer on the fixtures, empty caches, a running scene; all undone afterwards.
class GfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SceneRunner::instance().reset();
        engine::FileLayer::instance().reset();
        engine::FileLayer::instance().setRoot(fixturesDir());
        clearCaches();
        scene = engine::Scene::create();
        engine::SceneRunner::instance().run(scene);
    }
    void TearDown() override {
        // Loads still under way are dealt with before the caches are cleared, so that none is left
        // over for the next test.
        engine::TextureCache::instance().waitForAsync();
        engine::TextureCache::instance().cancelAsync();
        engine::TextureCache::instance().setSynchronousAsync(false);
        engine::SceneRunner::instance().reset();
        clearCaches();
        engine::FileLayer::instance().reset();
    }
    static void clearCaches() {
        engine::TextureCache::instance().clear();
        engine::SpriteFrameCache::instance().clear();
        engine::LayoutLoader::clearCache();
        engine::ParticleSystem::clearFileCache();
    }
    // At the default 0.025 s, 40 frames make one second.
    void step(int frames = 1, double dt = 0.025) {
        for (int i = 0; i < frames; ++i) engine::SceneRunner::instance().step(dt);
    }

    engine::Scene* scene = nullptr;
};

}  // namespace gfxtest
