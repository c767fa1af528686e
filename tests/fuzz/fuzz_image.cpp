// Picture bytes as a download or a damaged install delivers them.
#include "FuzzSupport.h"
#include "engine/Ref.h"
#include "engine/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (engine::Image* image = engine::Image::create()) {
        if (image->initWithBytes(fuzz::text(data, size))) {
            if (engine::Texture2D* texture = engine::Texture2D::createWithImage(image)) (void)texture;
        }
    }
    engine::AutoreleasePool::drain();
    return 0;
}
