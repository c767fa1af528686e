#pragma once
// A node showing a sprite frame or a whole texture. Anchored at its centre.
//
// The factories never return nullptr for a missing frame or texture: they log the problem
// and return an empty sprite (no texture, zero size), so a bad resource shows nothing
// instead of crashing the caller.
#include <string>

#include "engine/Node.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

namespace engine {

class Sprite : public Node {
public:
    static Sprite* create();
    static Sprite* createWithFrame(SpriteFrame* frame);
    // Looked up in the SpriteFrameCache.
    static Sprite* createWithFrameName(const std::string& name);
    // The whole texture.
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    // A picture file loaded through the TextureCache.
    static Sprite* createWithFile(const std::string& path);
    bool init() override;

    // Content size becomes the frame's original size. Null is refused (logged).
    void setFrame(SpriteFrame* frame);
    // False (logged, sprite unchanged) when the cache has no such frame.
    bool setFrameName(const std::string& name);
    SpriteFrame* getFrame() const { return frame_.get(); }
    // Name the current frame is registered under ("" without a registered frame).
    std::string getFrameName() const;

    // Shows the whole picture file (loaded through the TextureCache); false (logged,
    // sprite unchanged) when it cannot be loaded.
    bool setTextureFile(const std::string& path);
    // Shows the whole texture; null clears the sprite.
    void setTexture(Texture2D* texture);
    void setTexture(Texture2D* texture, const Rect& rect);
    Texture2D* getTexture() const { return texture_.get(); }
    // Path of the texture shown ("" without one).
    std::string getTextureFile() const;
    const Rect& getTextureRect() const { return rect_; }

    // Desaturated look (unearned stars, locked skills).
    void setGreyed(bool greyed) { greyed_ = greyed; }
    bool isGreyed() const { return greyed_; }
    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedY() const { return flippedY_; }

protected:
    friend class CreateAccess;
    Sprite() = default;

private:
    RefPtr<SpriteFrame> frame_;
    RefPtr<Texture2D> texture_;
    Rect rect_;
    bool greyed_ = false;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

}  // namespace engine
