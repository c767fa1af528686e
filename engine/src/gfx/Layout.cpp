/*
 * Turns layout JSON into node trees and timelines. load keeps parsed files in a cache, so
 * createNode and createTimeline for one file share a single read-only parse, while nodes are built
 * anew on each call. build finds a factory for the node's type in the registry, applies the common
 * properties and then recurses into the children. The cache and the registry are used without a
 * lock, so calls must not overlap across threads.
 */
#include "engine/Layout.h"

#include <map>
#include <memory>

#include "LayoutReader.h"
#include "WidgetLayout.h"
#include "engine/FileLayer.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Particle.h"
#include "engine/Sprite.h"

namespace engine {

namespace {

const char* const kTag = "layout";

struct Parsed {
    LayoutNodeSpec root;
    bool hasTimeline = false;
    std::shared_ptr<const TimelineData> timeline;
};

std::map<std::string, std::shared_ptr<const Parsed>>& parsedFiles() {
    static std::map<std::string, std::shared_ptr<const Parsed>> cache;
    return cache;
}

// The timeline gets its own shared pointer, so a holder of it does not depend on the parsed file
// staying in the cache.
std::shared_ptr<const Parsed> parseText(const std::string& text, const std::string& source) {
    layoutreader::Document doc;
    if (!layoutreader::read(text, source, doc)) return nullptr;
    auto parsed = std::make_shared<Parsed>();
    parsed->root = std::move(doc.root);
    parsed->hasTimeline = doc.hasTimeline;
    parsed->timeline = std::make_shared<const TimelineData>(std::move(doc.timeline));
    return parsed;
}

std::shared_ptr<const Parsed> load(const std::string& file, const char* operation) {
    // The cache key is the normalised path, so "ui/main" and "ui/main.json" share one entry.
    const std::string path = layoutreader::jsonPath(file);
    auto& cache = parsedFiles();
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    const std::string text = FileLayer::instance().readBytes(path);
    if (text.empty()) {
        logError(kTag, "%s(\"%s\"): layout file \"%s\" not found or empty", operation, file.c_str(),
                 path.c_str());
        // Failures are not cached. The next call reads the file again and logs again.
        return nullptr;
    }
    std::shared_ptr<const Parsed> parsed = parseText(text, path);
    if (!parsed) {
        logError(kTag, "%s(\"%s\"): layout file \"%s\" could not be read", operation, file.c_str(),
                 path.c_str());
        return nullptr;
    }
    cache[path] = parsed;
    return parsed;
}

// ---- built-in types

Node* makeNode(const LayoutNodeSpec&) { return Node::create(); }

// A frame takes precedence over a texture when both are given. A missing picture is logged but the
// sprite is still returned, so its place in the tree and its children survive.
Node* makeSprite(const LayoutNodeSpec& spec) {
    Sprite* sprite = Sprite::create();
    if (sprite == nullptr) return nullptr;
    if (spec.frame) {
        if (!SpriteFrameCache::instance().has(*spec.frame))
            logError(kTag, "%s: sprite frame \"%s\" not found; the sprite is empty", spec.where.c_str(),
                     spec.frame->c_str());
        else
            sprite->setFrameName(*spec.frame);
    } else if (spec.texture) {
        if (!sprite->setTextureFile(*spec.texture))
            logError(kTag, "%s: texture \"%s\" could not be loaded; the sprite is empty",
                     spec.where.c_str(), spec.texture->c_str());
    }
    if (spec.flippedX) sprite->setFlippedX(*spec.flippedX);
    if (spec.greyed) sprite->setGreyed(*spec.greyed);
    return sprite;
}

Node* makeLabel(const LayoutNodeSpec& spec, Label::Kind kind) {
    Label* label = Label::create();
    if (label == nullptr) return nullptr;
    label->setKind(kind);
    if (spec.text) label->setString(*spec.text);
    if (spec.font) label->setFont(*spec.font);
    if (spec.fontSize) label->setFontSize(*spec.fontSize);
    if (spec.textArea) label->setTextAreaSize(*spec.textArea);
    return label;
}

Node* makeParticle(const LayoutNodeSpec& spec) {
    ParticleSystem* system = nullptr;
    if (spec.file) {
        system = ParticleSystem::create(*spec.file);
    } else {
        logError(kTag, "%s: a Particle needs a \"file\"; an endless system is used", spec.where.c_str());
        system = ParticleSystem::create();
    }
    if (system != nullptr && spec.autoRemove) system->setAutoRemoveOnFinish(*spec.autoRemove);
    return system;
}

// The map is filled once, on first use. Widget factories are copied in last, so one with the same
// name as a built-in type replaces it.
std::map<std::string, LayoutLoader::Factory>& registry() {
    static std::map<std::string, LayoutLoader::Factory> types = [] {
        std::map<std::string, LayoutLoader::Factory> t;
        t["Node"] = makeNode;
        t["Sprite"] = makeSprite;
        t["BMText"] = [](const LayoutNodeSpec& s) { return makeLabel(s, Label::Kind::BitmapFont); };
        // This copies the factory as it is now. Registering another "BMText" later does not change
        // "Label".
        t["Label"] = t["BMText"];
        t["Text"] = [](const LayoutNodeSpec& s) { return makeLabel(s, Label::Kind::Text); };
        t["Particle"] = makeParticle;
        for (const auto& [type, factory] : widgetlayout::factories()) t[type] = factory;
        return t;
    }();
    return types;
}

// Runs after the factory, so values given here are applied on top of the factory's. An unset
// optional leaves the node as the factory made it.
void applyCommon(const LayoutNodeSpec& spec, Node* node) {
    node->setName(spec.name);
    if (spec.tag) node->setTag(*spec.tag);
    if (spec.z) node->setLocalZOrder(*spec.z);
    if (spec.anchor) node->setAnchorPoint(*spec.anchor);
    if (spec.size) node->setContentSize(*spec.size);
    if (spec.position) node->setPosition(*spec.position);
    if (spec.scale) node->setScale(spec.scale->x, spec.scale->y);
    if (spec.rotation) node->setRotation(*spec.rotation);
    if (spec.visible) node->setVisible(*spec.visible);
    if (spec.opacity) node->setOpacity(*spec.opacity);
    // Unlike the others this is written even when the key is absent, which turns cascading off
    // whatever the factory chose.
    node->setCascadeOpacityEnabled(spec.cascadeOpacity.value_or(false));
    if (spec.color) node->setColor(*spec.color);
}

// An unknown type or a factory that returns null falls back to a plain Node, so the common
// properties and the children are still applied. The recursion goes no deeper than the reader's
// limit on nesting.
Node* build(const LayoutNodeSpec& spec) {
    Node* node = nullptr;
    auto& types = registry();
    auto it = types.find(spec.type);
    if (it == types.end()) {
        logError(kTag, "%s: unknown type \"%s\"; built as a Node", spec.where.c_str(), spec.type.c_str());
    } else if (it->second) {
        node = it->second(spec);
        if (node == nullptr)
            logError(kTag, "%s: type \"%s\" could not be built; a Node is used", spec.where.c_str(),
                     spec.type.c_str());
    }
    if (node == nullptr) node = Node::create();
    if (node == nullptr) return nullptr;
    applyCommon(spec, node);
    for (const LayoutNodeSpec& childSpec : spec.children) {
        Node* child = build(childSpec);
        // The child's z was set by applyCommon in the recursive call. It is passed on so that
        // adding the child keeps it.
        if (child != nullptr) node->addChild(child, child->getLocalZOrder());
    }
    return node;
}

}  // namespace

std::string LayoutLoader::jsonPath(const std::string& file) { return layoutreader::jsonPath(file); }

Node* LayoutLoader::createNode(const std::string& file) {
    std::shared_ptr<const Parsed> parsed = load(file, "createNode");
    return parsed ? build(parsed->root) : nullptr;
}

Node* LayoutLoader::createNodeFromText(const std::string& json, const std::string& source) {
    std::shared_ptr<const Parsed> parsed = parseText(json, source);
    if (!parsed) {
        logError(kTag, "createNodeFromText: \"%s\" could not be read", source.c_str());
        return nullptr;
    }
    // Text is parsed on each call and not cached, as source only names it in messages and need not
    // be unique.
    return build(parsed->root);
}

Timeline* LayoutLoader::createTimeline(const std::string& file) {
    std::shared_ptr<const Parsed> parsed = load(file, "createTimeline");
    // hasTimeline is not consulted. A file without a timeline section hands over the default data,
    // with the frame rate if the file gave one.
    return parsed ? Timeline::create(parsed->timeline) : nullptr;
}

void LayoutLoader::registerType(const std::string& type, Factory factory) {
    if (type.empty() || !factory) {
        logError(kTag, "registerType: %s", type.empty() ? "empty type name" : "empty factory");
        return;
    }
    // Replaces an existing factory of that name, built-in ones included. Nodes already built are
    // not affected.
    registry()[type] = std::move(factory);
}

bool LayoutLoader::hasType(const std::string& type) { return registry().count(type) != 0; }

// Only the cache's references are dropped, so data still shared elsewhere lives on. The next load
// reads the file again.
void LayoutLoader::clearCache() { parsedFiles().clear(); }

}  // namespace engine
