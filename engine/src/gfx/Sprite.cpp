/*
 * Holds a sprite's picture as an optional frame, a texture and a rectangle inside that texture.
 * The factories call create() and pass their argument to a setter, and names and paths are looked
 * up in the shared frame or texture cache first. The setters end in setFrame or in the
 * two-argument setTexture, which write the three fields and the content size together so that they
 * agree.
 */
#include "engine/Sprite.h"

#include "engine/Log.h"

namespace engine {

namespace {
const char* const kTag = "sprite";
}  // namespace

Sprite* Sprite::create() { return createAutoreleased<Sprite>(); }

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

Sprite* Sprite::createWithFrame(SpriteFrame* frame) {
    Sprite* sprite = create();
    if (sprite == nullptr) return nullptr;
    if (frame == nullptr)
        logError(kTag, "createWithFrame: null frame; the sprite is empty");
    else
        sprite->setFrame(frame);
    return sprite;
}

Sprite* Sprite::createWithFrameName(const std::string& name) {
    Sprite* sprite = create();
    if (sprite == nullptr) return nullptr;
    // The result is ignored, so an unknown name still returns a sprite, without a picture, after
    // setFrameName has logged it.
    sprite->setFrameName(name);
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    Sprite* sprite = create();
    if (sprite == nullptr) return nullptr;
    if (texture == nullptr)
        logError(kTag, "createWithTexture: null texture; the sprite is empty");
    else
        sprite->setTexture(texture);
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    Sprite* sprite = create();
    if (sprite == nullptr) return nullptr;
    if (texture == nullptr)
        logError(kTag, "createWithTexture: null texture; the sprite is empty");
    else
        sprite->setTexture(texture, rect);
    return sprite;
}

Sprite* Sprite::createWithFile(const std::string& path) {
    Sprite* sprite = create();
    if (sprite == nullptr) return nullptr;
    sprite->setTextureFile(path);
    return sprite;
}

void Sprite::setFrame(SpriteFrame* frame) {
    // A null frame is turned away before any field is written, so the present picture stays.
    if (frame == nullptr) {
        logError(kTag, "setFrame: null frame refused");
        return;
    }
    frame_ = frame;
    texture_ = frame->getTexture();
    rect_ = frame->getRect();
    // The size is the frame's original one, not that of the rectangle: a frame trimmed to 40 by 30
    // from a 64 by 64 picture makes a 64 by 64 sprite.
    setContentSize(frame->getOriginalSize());
}

bool Sprite::setFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::instance().get(name);
    if (frame == nullptr) {
        logError(kTag, "sprite frame \"%s\" not found", name.c_str());
        return false;
    }
    setFrame(frame);
    return true;
}

std::string Sprite::getFrameName() const { return frame_ ? frame_->getName() : std::string(); }

bool Sprite::setTextureFile(const std::string& path) {
    Texture2D* texture = TextureCache::instance().addImage(path);  // logs a failure
    if (texture == nullptr) return false;
    setTexture(texture);
    return true;
}

void Sprite::setTexture(Texture2D* texture) {
    const Rect whole = texture ? Rect(0, 0, static_cast<float>(texture->getWidth()),
                                      static_cast<float>(texture->getHeight()))
                               : Rect();
    setTexture(texture, whole);
}

void Sprite::setTexture(Texture2D* texture, const Rect& rect) {
    // A picture set by texture has no frame. If the old one stayed, getFrameName would go on
    // reporting its name.
    frame_.reset();
    texture_ = texture;
    // With a null texture the passed rectangle is dropped for a default one, and the content size
    // below follows it.
    rect_ = texture ? rect : Rect();
    setContentSize(rect_.size);
}

std::string Sprite::getTextureFile() const { return texture_ ? texture_->getPath() : std::string(); }

}  // namespace engine
