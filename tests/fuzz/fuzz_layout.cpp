// An editor layout document, built into nodes and its timeline played.
#include "FuzzSupport.h"
#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/Ref.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratchRoot();
    if (engine::Node* node = engine::LayoutLoader::createNodeFromText(fuzz::text(data, size), "fuzz")) {
        node->retain();
        node->release();
    }
    engine::AutoreleasePool::drain();
    return 0;
}
