// Shared by the content tests: the sample content loaded once per suite as a fresh
// install's launch loads it, and the checks of layouts, timelines, frames and particle
// files against tables of what the code looks up.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GameTestEnv.h"
#include "engine/FileLayer.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Particle.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Timeline.h"
#include "engine/Widget.h"

namespace contenttest {

// A new kind needs a case in both kindName and isKind; without one they fall through to "?" and
// false.
enum class Kind { Any, Sprite, Label, Bar, Button, Particle, Widget, ScrollView };

inline const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Any: return "node";
        case Kind::Sprite: return "sprite";
        case Kind::Label: return "label";
        case Kind::Bar: return "loading bar";
        case Kind::Button: return "button";
        case Kind::Particle: return "particle system";
        case Kind::Widget: return "widget";
        case Kind::ScrollView: return "scroll view";
    }
    return "?";
}

// dynamic_cast also accepts subclasses, so a kind means "at least this type". Any accepts even a
// null node, so callers must test for null first.
inline bool isKind(engine::Node* node, Kind kind) {
    switch (kind) {
        case Kind::Any: return true;
        case Kind::Sprite: return dynamic_cast<engine::Sprite*>(node) != nullptr;
        case Kind::Label: return dynamic_cast<engine::Label*>(node) != nullptr;
        case Kind::Bar: return dynamic_cast<engine::LoadingBar*>(node) != nullptr;
        case Kind::Button: return dynamic_cast<engine::Button*>(node) != nullptr;
        case Kind::Particle: return dynamic_cast<engine::ParticleSystem*>(node) != nullptr;
        case Kind::Widget: return dynamic_cast<engine::Widget*>(node) != nullptr;
        case Kind::ScrollView: return dynamic_cast<engine::ScrollView*>(node) != nullptr;
    }
    return false;
}

struct NodeSpec {
    std::string path;  // "a/b": direct children from the root (a scroll view answers for its items)
    Kind kind = Kind::Any;
};

struct LayoutSpec {
    std::string file;  // as the code names it
    std::vector<NodeSpec> nodes;
};

// Animations played by name and raw frame ranges played by number.
struct TimelineSpec {
    std::string file;
    std::vector<std::string> names;
    std::vector<std::pair<int, int>> ranges;
};

// The pattern's "%d" replaced by each number from..to.
inline std::vector<NodeSpec> numbered(const std::string& pattern, int from, int to, Kind kind) {
    std::vector<NodeSpec> out;
    for (int i = from; i <= to; ++i) {
        std::string path = pattern;
        // The pattern must contain "%d": otherwise find returns npos and replace throws
        // std::out_of_range. Just the first "%d" is replaced, so "item%d" from 1 to 3 gives item1,
        // item2 and item3. With from above to, the loop does not run and the list is empty.
        path.replace(path.find("%d"), 2, std::to_string(i));
        out.push_back({path, kind});
    }
    return out;
}

// The two vectors must be different objects, as insert may not take iterators into the vector it
// grows.
inline void append(std::vector<NodeSpec>& to, const std::vector<NodeSpec>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Every line begins with a line break, so the list starts below the assertion's own message. No
// lines give an empty string.
inline std::string joined(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (const std::string& line : lines) out << "\n  " << line;
    return out.str();
}

// Each segment is looked up among the children of the node found before, and the walk stops at the
// first miss with null. An empty path yields no segment and returns the root itself; a null root
// returns null.
inline engine::Node* childPath(engine::Node* root, const std::string& path) {
    engine::Node* node = root;
    std::stringstream parts(path);
    std::string part;
    while (node != nullptr && std::getline(parts, part, '/')) node = node->getChildByName(part);
    return node;
}

// A timeline track's node: the first segment depth-first, the root included.
inline engine::Node* trackNode(engine::Node* root, const std::string& path) {
    if (path.empty()) return root;
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    // The first segment may name the root or a node found by findChildByName, while the remaining
    // segments must be direct children, one level at a time.
    engine::Node* node = root->getName() == first ? root : root->findChildByName(first);
    // A path without a slash must end here: npos + 1 wraps to 0, so the line below would look up
    // the whole path again beneath the node already found.
    if (node == nullptr || slash == std::string::npos) return node;
    return childPath(node, path.substr(slash + 1));
}

// Two opposite corners are converted and then sorted, because a negative scale swaps them. Corners
// landing at x 50 and x 10 give x 10 and width 40, not -40.
inline engine::Rect worldRect(engine::Node* node) {
    const engine::Size s = node->getContentSize();
    const engine::Vec2 a = node->convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Vec2 b = node->convertToWorldSpace(engine::Vec2(s.width, s.height));
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

// Visits a parent before its children, depth-first. The node must not be null, since its children
// are read right after the visit.
inline void walkTree(engine::Node* node, const std::function<void(engine::Node*)>& visit) {
    visit(node);
    for (engine::Node* child : node->getChildren()) walkTree(child, visit);
}

// Builds the layout; errors logged meanwhile go to `errors`.
inline engine::Node* load(const std::string& file, std::vector<std::string>* errors = nullptr) {
    // Must exist before the layout is created, or the loader's messages would be missed.
    engine::LogCapture capture;
    engine::Node* node = engine::LayoutLoader::createNode(file);
    // Without a list the errors are dropped, and the caller learns of a failure from a null node
    // alone.
    if (errors != nullptr) {
        for (const engine::LogLine& line : capture.getLines())
            if (line.level == engine::LogLevel::Error) errors->push_back(file + ": [" + line.tag + "] " + line.message);
    }
    return node;
}

// Each layout that does not load, each node it lacks or that is of another kind.
inline std::vector<std::string> layoutFaults(const std::vector<LayoutSpec>& specs) {
    std::vector<std::string> faults;
    for (const LayoutSpec& spec : specs) {
        engine::Node* root = load(spec.file);
        if (root == nullptr) {
            faults.push_back(spec.file + ": does not load");
            // One fault stands for the whole file; going on would report every node of the table
            // as missing.
            continue;
        }
        for (const NodeSpec& n : spec.nodes) {
            // The null test has to come before isKind, which would pass a missing node of kind
            // Any.
            engine::Node* node = childPath(root, n.path);
            if (node == nullptr)
                faults.push_back(spec.file + ": no \"" + n.path + "\"");
            else if (!isKind(node, n.kind))
                faults.push_back(spec.file + ": \"" + n.path + "\" is no " + kindName(n.kind));
        }
    }
    return faults;
}

// Each missing or empty animation and each range past the timeline's end.
inline std::vector<std::string> timelineFaults(const std::vector<TimelineSpec>& specs) {
    std::vector<std::string> faults;
    for (const TimelineSpec& spec : specs) {
        engine::Timeline* timeline = engine::LayoutLoader::createTimeline(spec.file);
        if (timeline == nullptr) {
            faults.push_back(spec.file + ": no timeline");
            continue;
        }
        for (const std::string& name : spec.names) {
            // animationRange fills both numbers when it knows the name. An animation that starts
            // and ends on the same frame counts as empty.
            int start = 0, end = 0;
            if (!timeline->animationRange(name, start, end))
                faults.push_back(spec.file + ": no animation \"" + name + "\"");
            else if (end <= start)
                faults.push_back(spec.file + ": animation \"" + name + "\" is empty");
        }
        for (const auto& range : spec.ranges) {
            // An end equal to the duration passes: 300-320 fits a timeline of 320 frames and fails
            // on one of 319. The start is not checked, so a reversed range would go unnoticed.
            if (range.second > timeline->getDuration())
                faults.push_back(spec.file + ": range " + std::to_string(range.first) + "-" +
                                 std::to_string(range.second) + " past the duration " +
                                 std::to_string(timeline->getDuration()));
        }
    }
    return faults;
}

// The frames that no registered sheet holds.
inline std::vector<std::string> missingFrames(const std::set<std::string>& frames) {
    std::vector<std::string> missing;
    // The set holds each name once and in order, so the report has no duplicates and reads the
    // same on every run.
    for (const std::string& frame : frames)
        if (engine::SpriteFrameCache::instance().get(frame) == nullptr) missing.push_back(frame);
    return missing;
}

// Each particle file that does not load or whose picture is absent.
inline std::vector<std::string> particleFaults(const std::set<std::string>& files) {
    std::vector<std::string> faults;
    for (const std::string& file : files) {
        engine::LogCapture capture;
        engine::ParticleSystem* system = engine::ParticleSystem::create(file);
        // The order matters: the picture's name is read once the system exists and its file is
        // loaded. A system that names no picture is not a fault.
        if (system == nullptr || !system->isFileLoaded())
            faults.push_back(file + ": does not load");
        else if (!system->getTextureFile().empty() && !engine::FileLayer::instance().exists(system->getTextureFile()))
            faults.push_back(file + ": no picture " + system->getTextureFile());
    }
    return faults;
}

// The sample content loaded once per suite; the errors its loading logged are kept.
class ContentSuite : public ::testing::Test {
protected:
    // Meant for a derived suite's SetUpTestSuite, with the choice of sprite sheets left to that
    // suite. The capture opens before the environment is built, so errors from both construction
    // and setUp end up in loadErrors.
    static void openContent(bool withSheets) {
        gametest::EnvOptions options;
        options.sheets = withSheets;
        engine::LogCapture capture;
        env_ = std::make_unique<gametest::GameEnv>(options);
        env_->setUp();
        for (const engine::LogLine& line : capture.getLines()) {
            if (line.level == engine::LogLevel::Error) loadErrors.push_back("[" + line.tag + "] " + line.message);
        }
    }

    // These statics belong to the base class and are shared by all suites derived from it. Without
    // the reset the next suite in the same process would inherit this one's environment and
    // errors.
    static void TearDownTestSuite() {
        env_.reset();
        loadErrors.clear();
    }

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so tests may use env_ without
        // checking it. This line must stay first, as the next one dereferences the pointer.
        ASSERT_NE(env_, nullptr) << "the content was not loaded";
        ASSERT_FALSE(env_->dataDir().empty()) << "no temporary data folder";
    }

    static std::string contentDir() { return gametest::contentRoot(); }
    // Dereferences env_, so it may be called only between openContent and TearDownTestSuite.
    static const std::vector<std::string>& failedSheets() { return env_->failedSheets(); }

    inline static std::vector<std::string> loadErrors;

private:
    inline static std::unique_ptr<gametest::GameEnv> env_;
};

}  // namespace contenttest
