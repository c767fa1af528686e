#pragma once
// Builds node trees and timelines from our JSON layout files (format: engine/LAYOUT.md).
//
// Callers pass editor file names ("res/ef_score1.csb"); the loader reads the file of the
// same path with the extension replaced by ".json" through the FileLayer. A failed load
// logs an error and returns nullptr.
#include <functional>
#include <string>

#include "engine/LayoutSpec.h"
#include "engine/Node.h"
#include "engine/Timeline.h"

namespace engine {

class LayoutLoader {
public:
    // The root node, autoreleased.
    static Node* createNode(const std::string& file);
    // A new timeline of the file (one with no animations when the file has no timeline).
    static Timeline* createTimeline(const std::string& file);
    // The same from text already in memory; `source` names it in messages.
    static Node* createNodeFromText(const std::string& json, const std::string& source);

    // "res/a.csb" -> "res/a.json".
    static std::string jsonPath(const std::string& file);

    // Builds the node of one type; the loader then applies the common keys (name, tag,
    // position, anchor, size, scale, rotation, visible, opacity, cascadeOpacity, color)
    // and adds the children. Returning nullptr falls back to a plain Node (logged).
    using Factory = std::function<Node*(const LayoutNodeSpec& spec)>;
    // Adds a type or replaces a built-in one.
    static void registerType(const std::string& type, Factory factory);
    static bool hasType(const std::string& type);

    // Parsed files are kept; this forgets them.
    static void clearCache();
};

}  // namespace engine
