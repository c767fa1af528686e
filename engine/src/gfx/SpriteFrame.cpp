/*
 * Reads sprite sheets, which are property lists naming rectangles in one texture, into frames that
 * can be fetched by name. Both addSheet forms load the text and end in addSheetFromText; the form
 * without a texture first works out which picture belongs to the sheet and loads it. Each entry
 * goes through readFrame, which brings the different layouts into one set of values, then through
 * SpriteFrame::create and add. A bad entry is logged and skipped, while a bad sheet is refused
 * before any frame is added.
 */
#include "engine/SpriteFrame.h"

#include "Plist.h"
#include "engine/FileLayer.h"
#include "engine/Log.h"

namespace engine {

namespace {
const char* const kTag = "sprite_frame";

// The slash is kept so that a file name can be appended directly: "ui/main.plist" gives "ui/", and
// "main.plist" gives an empty string.
std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withExtension(const std::string& path, const std::string& ext) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory, so "v1.2/main" becomes "v1.2/main.png",
    // while "ui/main.plist" becomes "ui/main.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

const plist::Value* member(const plist::Value& dict, const char* key) { return dict.find(key); }

// One frame description; false with a reason when a member it needs is missing or bad.
bool readFrame(const plist::Value& d, int format, Rect& rect, bool& rotated, Vec2& offset,
               Size& original, std::string& why) {
    float x = 0, y = 0, w = 0, h = 0;
    rotated = false;
    offset = Vec2();
    // Format 0 stores each coordinate as a number of its own. The others pack them into strings,
    // and format 3 uses different key names from formats 1 and 2.
    if (format == 0) {
        const plist::Value* vx = member(d, "x");
        const plist::Value* vy = member(d, "y");
        const plist::Value* vw = member(d, "width");
        const plist::Value* vh = member(d, "height");
        if (!vx || !vy || !vw || !vh || !vx->isNumber() || !vy->isNumber() || !vw->isNumber() ||
            !vh->isNumber()) {
            why = "x, y, width and height must be numbers";
            return false;
        }
        x = static_cast<float>(vx->number);
        y = static_cast<float>(vy->number);
        w = static_cast<float>(vw->number);
        h = static_cast<float>(vh->number);
        if (const plist::Value* ox = member(d, "offsetX")) offset.x = static_cast<float>(ox->asNumber());
        if (const plist::Value* oy = member(d, "offsetY")) offset.y = static_cast<float>(oy->asNumber());
        // The frame's own width and height stand in when the entry gives no original size.
        float ow = w, oh = h;
        if (const plist::Value* v = member(d, "originalWidth")) ow = static_cast<float>(v->asNumber(w));
        if (const plist::Value* v = member(d, "originalHeight")) oh = static_cast<float>(v->asNumber(h));
        // The sign of an original size is dropped, so -64 by 32 is stored as 64 by 32. A negative
        // frame width or height is refused further down instead.
        original = Size(ow < 0 ? -ow : ow, oh < 0 ? -oh : oh);
    } else {
        const char* rectKey = format == 3 ? "textureRect" : "frame";
        const plist::Value* r = member(d, rectKey);
        if (!r || !r->isString() || !plist::parseRect(r->text, x, y, w, h)) {
            why = std::string("\"") + rectKey + "\" must be a string \"{{x,y},{w,h}}\"";
            return false;
        }
        const char* rotKey = format == 3 ? "textureRotated" : "rotated";
        if (const plist::Value* v = member(d, rotKey)) rotated = v->asBool(false);
        const char* offKey = format == 3 ? "spriteOffset" : "offset";
        if (const plist::Value* v = member(d, offKey)) {
            float ox = 0, oy = 0;
            // An offset that cannot be parsed does not fail the frame; the default set at the top
            // stays.
            if (v->isString() && plist::parsePair(v->text, ox, oy)) offset = Vec2(ox, oy);
        }
        const char* sizeKey = format == 3 ? "spriteSourceSize" : "sourceSize";
        // The fallback size is that of the upright picture: a rectangle of 30 by 50 marked as
        // rotated gives 50 by 30. A readable size string in the entry replaces it.
        original = rotated ? Size(h, w) : Size(w, h);
        if (const plist::Value* v = member(d, sizeKey)) {
            float sw = 0, sh = 0;
            if (v->isString() && plist::parsePair(v->text, sw, sh)) original = Size(sw, sh);
        }
    }
    // Checked after both branches, so one test covers all formats. rect is written only once it
    // has passed.
    if (w < 0 || h < 0) {
        why = "negative frame size";
        return false;
    }
    rect = Rect(x, y, w, h);
    return true;
}

}  // namespace

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect) {
    return create(texture, rect, false, Vec2(), rect.size);
}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->texture_ = texture;
    frame->rect_ = rect;
    frame->rotated_ = rotated;
    frame->offset_ = offset;
    frame->originalSize_ = originalSize;
    // The frame leaves here without a name; SpriteFrameCache::add gives it one.
    frame->autorelease();
    return frame;
}

SpriteFrameCache& SpriteFrameCache::instance() {
    static SpriteFrameCache cache;
    return cache;
}

SpriteFrame* SpriteFrameCache::get(const std::string& name) const { return frames_.at(name); }

void SpriteFrameCache::add(SpriteFrame* frame, const std::string& name) {
    if (frame == nullptr || name.empty()) {
        logError(kTag, "add: %s", frame == nullptr ? "null frame" : "empty name");
        return;
    }
    // The first name stays with the frame. Registering it again under an alias adds a key, but
    // getName() still returns the original name.
    if (frame->name_.empty()) frame->name_ = name;
    frames_.insert(name, frame);
}

bool SpriteFrameCache::addSheet(const std::string& plistPath, Texture2D* texture) {
    const std::string text = FileLayer::instance().readBytes(plistPath);
    if (text.empty()) {
        logError(kTag, "sheet \"%s\" not found", plistPath.c_str());
        return false;
    }
    return addSheetFromText(text, texture, plistPath);
}

bool SpriteFrameCache::addSheet(const std::string& plistPath) {
    const std::string text = FileLayer::instance().readBytes(plistPath);
    if (text.empty()) {
        logError(kTag, "sheet \"%s\" not found", plistPath.c_str());
        return false;
    }
    plist::Value root;
    std::string error;
    // The default picture lies beside the sheet under the same name. A textureFileName in the
    // metadata overrides it and is taken relative to the sheet's directory: "ui/main.plist" naming
    // "main_2.png" loads "ui/main_2.png".
    std::string textureFile = withExtension(plistPath, ".png");
    // This parse only looks for the picture's name. If it fails, the default name is used, and
    // addSheetFromText parses the text again and reports the error once the texture has loaded.
    if (plist::parse(text, root, error)) {
        const plist::Value* meta = root.find("metadata");
        const plist::Value* name = meta ? meta->find("textureFileName") : nullptr;
        if (name && name->isString() && !name->text.empty())
            textureFile = directoryOf(plistPath) + name->text;
    }
    Texture2D* texture = TextureCache::instance().addImage(textureFile);
    if (texture == nullptr) {
        logError(kTag, "sheet \"%s\": texture \"%s\" could not be loaded", plistPath.c_str(),
                 textureFile.c_str());
        return false;
    }
    return addSheetFromText(text, texture, plistPath);
}

bool SpriteFrameCache::addSheetFromText(const std::string& text, Texture2D* texture,
                                        const std::string& source) {
    plist::Value root;
    std::string error;
    if (!plist::parse(text, root, error)) {
        logError(kTag, "sheet \"%s\": %s", source.c_str(), error.c_str());
        return false;
    }
    const plist::Value* frames = root.find("frames");
    if (!root.isDict() || !frames || !frames->isDict()) {
        logError(kTag, "sheet \"%s\": no \"frames\" dictionary", source.c_str());
        return false;
    }
    // Checked as read: a number beyond the int range cannot be cast to one.
    double declared = 0;
    if (const plist::Value* meta = root.find("metadata")) {
        if (const plist::Value* f = meta->find("format")) declared = f->asNumber(0);
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(declared >= 0 && declared <= 3)) {
        logError(kTag, "sheet \"%s\": format %g is not supported", source.c_str(), declared);
        return false;
    }
    // The fraction is cut off, so a declared 2.5 is read as format 2.
    const int format = static_cast<int>(declared);
    // From here on the sheet counts as loaded: entries that fail are logged one by one, and the
    // result is true even if none of them was usable.
    for (const auto& entry : frames->dict) {
        const std::string& name = entry.first;
        if (!entry.second.isDict()) {
            logError(kTag, "sheet \"%s\": frame \"%s\" is not a dictionary; skipped", source.c_str(),
                     name.c_str());
            continue;
        }
        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size original;
        std::string why;
        if (!readFrame(entry.second, format, rect, rotated, offset, original, why)) {
            logError(kTag, "sheet \"%s\": frame \"%s\": %s; skipped", source.c_str(), name.c_str(),
                     why.c_str());
            continue;
        }
        SpriteFrame* frame = SpriteFrame::create(texture, rect, rotated, offset, original);
        add(frame, name);
        // Aliases are read for format 3 only. Each one points to the same frame object, so no
        // second frame is made.
        if (format == 3) {
            if (const plist::Value* aliases = entry.second.find("aliases")) {
                for (const plist::Value& alias : aliases->array)
                    if (alias.isString() && !alias.text.empty()) add(frame, alias.text);
            }
        }
    }
    return true;
}

// Only this key is erased; a frame registered under aliases can still be found through them.
void SpriteFrameCache::remove(const std::string& name) { frames_.erase(name); }

void SpriteFrameCache::clear() { frames_.clear(); }

}  // namespace engine
