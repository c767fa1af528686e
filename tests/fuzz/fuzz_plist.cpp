// Property lists: the first byte chooses a sprite sheet or a particle file.
#include "FuzzSupport.h"
#include "engine/Particle.h"
#include "engine/Ref.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

// Feeds the bytes after the first to the sprite frame cache when that byte is odd, otherwise to a
// particle system loaded from disk and stepped four times.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::scratchRoot();
    if ((data[0] & 1) != 0) {
        // Made once and retained, so the drain that ends each run does not free the texture later
        // runs reuse.
        static engine::Texture2D* texture = [] {
            engine::Image* image = engine::Image::create();
            engine::Texture2D* made = engine::Texture2D::createWithImage(image);
            if (made != nullptr) made->retain();
            return made;
        }();
        engine::SpriteFrameCache::instance().addSheetFromText(fuzz::text(data + 1, size - 1), texture, "fuzz");
        engine::SpriteFrameCache::instance().clear();
    } else {
        fuzz::writeInput("res/effect.plist", data + 1, size - 1);
        // Each particle run rewrites the same path, so a cached parse would hide the new bytes.
        engine::ParticleSystem::clearFileCache();
        if (engine::ParticleSystem* system = engine::ParticleSystem::create("res/effect.plist")) {
            system->retain();
            for (int i = 0; i < 4; ++i) system->update(0.05f);
            system->release();
        }
    }
    engine::AutoreleasePool::drain();
    return 0;
}
