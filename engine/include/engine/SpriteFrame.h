#pragma once
// Sprite frames (a rectangle of a texture) and the global frame cache, which also reads
// sprite-sheet descriptions (".plist" property lists with "frames" and "metadata").
#include <string>

#include "engine/Geometry.h"
#include "engine/Ref.h"
#include "engine/Texture.h"

namespace engine {

class SpriteFrame : public Ref {
public:
    // The rectangle is in texture pixels (origin at the picture's top-left, as sheets
    // write it). A null texture is allowed: the frame then only carries its size.
    static SpriteFrame* create(Texture2D* texture, const Rect& rect);
    // With the sheet's extras: rotated in the sheet, trim offset, untrimmed size.
    static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize);

    Texture2D* getTexture() const { return texture_.get(); }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    // The untrimmed size: a sprite showing the frame takes it as its content size.
    const Size& getOriginalSize() const { return originalSize_; }
    // The name it was first registered under in the cache ("" when never registered).
    const std::string& getName() const { return name_; }

private:
    friend class SpriteFrameCache;
    SpriteFrame() = default;
    RefPtr<Texture2D> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    std::string name_;
};

class SpriteFrameCache {
public:
    static SpriteFrameCache& instance();

    SpriteFrame* get(const std::string& name) const;
    bool has(const std::string& name) const { return get(name) != nullptr; }
    // Replaces any frame already under the name.
    void add(SpriteFrame* frame, const std::string& name);
    // Registers every frame of the sheet description (read through the FileLayer) with
    // the given texture. Formats 0 to 3 of the usual sheet layout are read; aliases are
    // registered too. False (logged) when the file is missing or is not a sheet; frames
    // with bad members are logged and skipped.
    bool addSheet(const std::string& plist, Texture2D* texture);
    // The same, loading the texture named by the sheet's metadata "textureFileName"
    // (beside the plist), or the plist's name with ".png", through the texture cache.
    bool addSheet(const std::string& plist);
    // Same as addSheet(plist, texture), from text already in memory; `source` names it
    // in messages.
    bool addSheetFromText(const std::string& text, Texture2D* texture, const std::string& source);
    void remove(const std::string& name);
    void clear();
    std::size_t size() const { return frames_.size(); }

private:
    SpriteFrameCache() = default;
    RefMap<std::string, SpriteFrame> frames_;
};

}  // namespace engine
