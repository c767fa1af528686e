/*
 * Parses layout JSON into plain spec structs without creating any node. read checks the top level,
 * hands the root to readNode, which recurses through the children, and hands the timeline to
 * readTimeline, which calls readTrack for its tracks. Small converters check type and range before
 * a value is accepted. Only invalid JSON, a top level that is not an object or an unusable root
 * fails the read. A bad value further down is dropped or defaulted and reading goes on.
 */
#include "LayoutReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "engine/Log.h"

namespace engine {
namespace layoutreader {

namespace {

const char* const kTag = "layout";
// The root has depth 0, so nodes at depth 64 are still read but their children are not. This
// bounds the recursion of readNode and of whatever later walks the spec tree.
constexpr int kMaxDepth = 64;

using Json = rapidjson::Value;

// The article is part of the text, so the result fits straight after "found" in a message.
const char* typeName(const Json& v) {
    switch (v.GetType()) {
        case rapidjson::kNullType: return "null";
        case rapidjson::kFalseType:
        case rapidjson::kTrueType: return "a bool";
        case rapidjson::kObjectType: return "an object";
        case rapidjson::kArrayType: return "an array";
        case rapidjson::kStringType: return "a string";
        case rapidjson::kNumberType: return "a number";
    }
    return "?";
}

void bad(const std::string& where, const char* key, const char* expected, const Json& v) {
    logError(kTag, "%s: \"%s\" must be %s, found %s; skipped", where.c_str(), key, expected,
             typeName(v));
}

// Also accepts whole numbers written as decimals: 3.0 gives 3, while 3.5 and 3e9 are refused.
bool toInt(const Json& v, int& out) {
    if (v.IsInt()) {
        out = v.GetInt();
        return true;
    }
    if (v.IsNumber()) {
        double d = v.GetDouble();
        // The range is tested before the cast, because converting a double that does not fit into
        // int is undefined.
        if (std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int>::min() &&
            d <= std::numeric_limits<int>::max()) {
            out = static_cast<int>(d);
            return true;
        }
    }
    return false;
}

bool toFloat(const Json& v, float& out) {
    if (!v.IsNumber()) return false;
    double d = v.GetDouble();
    // Checked before narrowing, so 1e39, which is above the float limit of about 3.4e38, is
    // refused.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

// On failure a may already be written: [1, "x"] sets a to 1 and returns false. Callers must use
// the outputs only after true.
bool toPair(const Json& v, float& a, float& b) {
    return v.IsArray() && v.Size() == 2 && toFloat(v[0], a) && toFloat(v[1], b);
}

bool toByte(const Json& v, uint8_t& out) {
    int i = 0;
    // Going through int refuses 256, where a direct cast would wrap it to 0.
    if (!toInt(v, i) || i < 0 || i > 255) return false;
    out = static_cast<uint8_t>(i);
    return true;
}

// Keys the reader handles itself; everything else goes to props.
bool isKnownKey(const std::string& key) {
    // A key given its own branch in readNode must be listed here as well, or it goes to props and
    // the branch is not reached. "children" has no branch in that loop but is listed to keep it
    // out of props.
    static const char* const keys[] = {
        "type", "name", "tag", "z", "position", "anchor", "size", "scale", "rotation",
        "visible", "opacity", "cascadeOpacity", "color", "frame", "texture", "flippedX",
        "greyed", "text", "font", "fontSize", "textArea", "file", "autoRemove", "children"};
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

// Stores an unknown key under a kind chosen from its JSON type. Null and objects are dropped
// without a message.
void readProp(const std::string& key, const Json& v, LayoutNodeSpec& spec) {
    LayoutProp p;
    if (v.IsBool()) {
        p.kind = LayoutProp::Kind::Bool;
        p.flag = v.GetBool();
    } else if (v.IsNumber()) {
        p.kind = LayoutProp::Kind::Number;
        p.number = v.GetDouble();
    } else if (v.IsString()) {
        p.kind = LayoutProp::Kind::String;
        p.text.assign(v.GetString(), v.GetStringLength());
    } else if (v.IsArray()) {
        p.kind = LayoutProp::Kind::Numbers;
        for (const Json& e : v.GetArray()) {
            // One element of another type drops the whole array, so [1, "a"] stores nothing. An
            // empty array is stored with no numbers.
            if (!e.IsNumber()) return;  // not a shape any factory reads
            p.numbers.push_back(e.GetDouble());
        }
    } else {
        return;
    }
    // Assignment lets a later duplicate of the key replace the earlier one.
    spec.props[key] = std::move(p);
}

// Fills spec in place, and spec is already an element of its parent's children when this is a
// recursive call. Optionals stay unset for absent or refused keys, which lets the builder tell
// "not given" from a value.
void readNode(const Json& obj, const std::string& source, const std::string& path, int depth,
              LayoutNodeSpec& spec) {
    spec.where = source + ": node \"" + path + "\"";
    // The reference stays valid through the recursion. Adding children grows spec.children but
    // does not move spec itself.
    const std::string& where = spec.where;
    // Members are taken in file order. For a repeated key the last valid value wins, since a bad
    // one is skipped and leaves the earlier value in place.
    for (auto m = obj.MemberBegin(); m != obj.MemberEnd(); ++m) {
        // Built with an explicit length, so a zero character inside the name does not cut it
        // short.
        const std::string key(m->name.GetString(), m->name.GetStringLength());
        const Json& v = m->value;
        const char* k = key.c_str();
        if (!isKnownKey(key)) {
            readProp(key, v, spec);
            continue;
        }
        float a = 0, b = 0;
        int i = 0;
        uint8_t u = 0;
        if (key == "type" || key == "name" || key == "frame" || key == "texture" ||
            key == "text" || key == "font" || key == "file") {
            if (!v.IsString()) {
                bad(where, k, "a string", v);
                continue;
            }
            std::string s(v.GetString(), v.GetStringLength());
            if (key == "type") spec.type = s;
            else if (key == "name") spec.name = s;
            else if (key == "frame") spec.frame = s;
            else if (key == "texture") spec.texture = s;
            else if (key == "text") spec.text = s;
            else if (key == "font") spec.font = s;
            else spec.file = s;
        } else if (key == "tag" || key == "z") {
            if (!toInt(v, i)) {
                bad(where, k, "an integer", v);
                continue;
            }
            (key == "tag" ? spec.tag : spec.z) = i;
        } else if (key == "position" || key == "anchor") {
            if (!toPair(v, a, b)) {
                bad(where, k, "[x, y] numbers", v);
                continue;
            }
            (key == "position" ? spec.position : spec.anchor) = Vec2(a, b);
        } else if (key == "size" || key == "textArea") {
            if (!toPair(v, a, b) || a < 0 || b < 0) {
                bad(where, k, "[w, h] numbers not below 0", v);
                continue;
            }
            (key == "size" ? spec.size : spec.textArea) = Size(a, b);
        } else if (key == "scale") {
            // A single number scales both axes, so 2 becomes (2, 2). The pair form is tried only
            // when the value is not a usable number.
            if (toFloat(v, a)) {
                spec.scale = Vec2(a, a);
            } else if (toPair(v, a, b)) {
                spec.scale = Vec2(a, b);
            } else {
                bad(where, k, "a number or [sx, sy]", v);
            }
        } else if (key == "rotation") {
            if (!toFloat(v, a)) {
                bad(where, k, "a number", v);
                continue;
            }
            spec.rotation = a;
        } else if (key == "fontSize") {
            if (!toFloat(v, a) || a <= 0) {
                bad(where, k, "a number above 0", v);
                continue;
            }
            spec.fontSize = a;
        } else if (key == "visible" || key == "cascadeOpacity" || key == "flippedX" ||
                   key == "greyed" || key == "autoRemove") {
            if (!v.IsBool()) {
                bad(where, k, "a bool", v);
                continue;
            }
            bool f = v.GetBool();
            if (key == "visible") spec.visible = f;
            else if (key == "cascadeOpacity") spec.cascadeOpacity = f;
            else if (key == "flippedX") spec.flippedX = f;
            else if (key == "greyed") spec.greyed = f;
            else spec.autoRemove = f;
        } else if (key == "opacity") {
            if (!toByte(v, u)) {
                bad(where, k, "an integer from 0 to 255", v);
                continue;
            }
            spec.opacity = u;
        } else if (key == "color") {
            // The components are gathered here first, so one bad component leaves the colour unset
            // instead of half changed.
            uint8_t c[3];
            if (!v.IsArray() || v.Size() != 3 || !toByte(v[0], c[0]) || !toByte(v[1], c[1]) ||
                !toByte(v[2], c[2])) {
                bad(where, k, "[r, g, b] integers from 0 to 255", v);
                continue;
            }
            spec.color = Color3B(c[0], c[1], c[2]);
        }
    }

    auto children = obj.FindMember("children");
    if (children == obj.MemberEnd()) return;
    if (!children->value.IsArray()) {
        bad(where, "children", "an array of node objects", children->value);
        return;
    }
    // The node itself keeps the properties read so far. Only its children are left out.
    if (depth >= kMaxDepth) {
        logError(kTag, "%s: nodes nested deeper than %d levels; children skipped", where.c_str(),
                 kMaxDepth);
        return;
    }
    int index = 0;
    for (const Json& c : children->value.GetArray()) {
        if (!c.IsObject()) {
            logError(kTag, "%s: child %d must be an object, found %s; skipped", where.c_str(),
                     index, typeName(c));
            // Skipped entries count as well, so the index in a message is the position in the JSON
            // array.
            ++index;
            continue;
        }
        std::string childName;
        auto n = c.FindMember("name");
        if (n != c.MemberEnd() && n->value.IsString()) childName = n->value.GetString();
        // An unnamed third child of an unnamed root is reported as "(root)/[2]". This name serves
        // the path in messages only, and spec.name is not changed by it.
        if (childName.empty()) childName = "[" + std::to_string(index) + "]";
        // Growing the vector can move earlier siblings, so no reference to one may be kept across
        // this line. The reference passed to readNode is used only until that call returns.
        spec.children.emplace_back();
        readNode(c, source, path + "/" + childName, depth + 1, spec.children.back());
        ++index;
    }
}

bool readProperty(const std::string& name, TimelineProperty& out) {
    static const std::pair<const char*, TimelineProperty> table[] = {
        {"position", TimelineProperty::Position}, {"scale", TimelineProperty::Scale},
        {"rotation", TimelineProperty::Rotation}, {"opacity", TimelineProperty::Opacity},
        {"visible", TimelineProperty::Visible},   {"frame", TimelineProperty::Frame}};
    // An unknown name leaves out untouched and returns false, and the caller then drops the track.
    for (const auto& e : table)
        if (name == e.first) {
            out = e.second;
            return true;
        }
    return false;
}

bool readEase(const std::string& name, TimelineEase& out) {
    static const std::pair<const char*, TimelineEase> table[] = {
        {"linear", TimelineEase::Linear}, {"step", TimelineEase::Step},
        {"sineIn", TimelineEase::SineIn}, {"sineOut", TimelineEase::SineOut},
        {"sineInOut", TimelineEase::SineInOut}};
    // An unknown name leaves out untouched, so the key keeps its default ease.
    for (const auto& e : table)
        if (name == e.first) {
            out = e.second;
            return true;
        }
    return false;
}

// The value of one key, by property; false when its type does not fit.
bool readKeyValue(TimelineProperty prop, const Json& v, TimelineKey& key) {
    // The property decides which fields of the key are filled: x and y, x alone, flag or text.
    // Code that reads the key must choose by the same property.
    switch (prop) {
        case TimelineProperty::Position: return toPair(v, key.x, key.y);
        case TimelineProperty::Scale:
            if (toFloat(v, key.x)) {
                // A single number is a uniform scale, so it is copied to y.
                key.y = key.x;
                return true;
            }
            return toPair(v, key.x, key.y);
        case TimelineProperty::Rotation: return toFloat(v, key.x);
        case TimelineProperty::Opacity: {
            uint8_t u = 0;
            if (!toByte(v, u)) return false;
            // The byte is stored as a plain number in x, in the range 0 to 255 and not 0 to 1.
            key.x = u;
            return true;
        }
        case TimelineProperty::Visible:
            if (!v.IsBool()) return false;
            key.flag = v.GetBool();
            return true;
        case TimelineProperty::Frame:
            if (!v.IsString()) return false;
            key.text.assign(v.GetString(), v.GetStringLength());
            return true;
    }
    return false;
}

// Describes the shapes readKeyValue accepts, for the message when it refuses one. The two switches
// must be changed together.
const char* valueShape(TimelineProperty prop) {
    switch (prop) {
        case TimelineProperty::Position: return "[x, y] numbers";
        case TimelineProperty::Scale: return "a number or [sx, sy]";
        case TimelineProperty::Rotation: return "a number";
        case TimelineProperty::Opacity: return "an integer from 0 to 255";
        case TimelineProperty::Visible: return "a bool";
        case TimelineProperty::Frame: return "a string";
    }
    return "?";
}

// The track is built locally and added only at the end. A bad node, property or keys entry drops
// the whole track, while a bad key drops only itself.
void readTrack(const Json& t, const std::string& where, TimelineData& data) {
    TimelineTrack track;
    auto node = t.FindMember("node");
    // A missing "node" is allowed and leaves track.node at its default. Only a value of the wrong
    // type is refused.
    if (node != t.MemberEnd()) {
        if (!node->value.IsString()) {
            bad(where, "node", "a string", node->value);
            return;
        }
        track.node = node->value.GetString();
    }
    auto prop = t.FindMember("property");
    if (prop == t.MemberEnd() || !prop->value.IsString() ||
        !readProperty(prop->value.GetString(), track.property)) {
        logError(kTag,
                 "%s: \"property\" must be one of position, scale, rotation, opacity, visible, "
                 "frame; track skipped",
                 where.c_str());
        return;
    }
    auto keys = t.FindMember("keys");
    if (keys == t.MemberEnd() || !keys->value.IsArray()) {
        logError(kTag, "%s: \"keys\" must be an array; track skipped", where.c_str());
        return;
    }
    int index = 0;
    for (const Json& k : keys->value.GetArray()) {
        // The index advances before any check, so the numbers in messages match positions in the
        // array even after skipped keys.
        const std::string kw = where + " key " + std::to_string(index++);
        if (!k.IsObject()) {
            logError(kTag, "%s: must be an object, found %s; skipped", kw.c_str(), typeName(k));
            continue;
        }
        TimelineKey key;
        auto f = k.FindMember("frame");
        if (f == k.MemberEnd() || !toInt(f->value, key.frame) || key.frame < 0) {
            logError(kTag, "%s: \"frame\" must be an integer not below 0; skipped", kw.c_str());
            continue;
        }
        auto v = k.FindMember("value");
        if (v == k.MemberEnd() || !readKeyValue(track.property, v->value, key)) {
            logError(kTag, "%s: \"value\" must be %s; skipped", kw.c_str(),
                     valueShape(track.property));
            continue;
        }
        auto e = k.FindMember("ease");
        if (e != k.MemberEnd()) {
            if (!e->value.IsString() || !readEase(e->value.GetString(), key.ease))
                logError(kTag,
                         "%s: \"ease\" must be linear, step, sineIn, sineOut or sineInOut; "
                         "linear used",
                         kw.c_str());
        }
        // A flag or a frame name has no values in between, so the ease is forced to Step. This
        // must come after the ease is read, as it overrides a valid one from the file.
        if (track.property == TimelineProperty::Visible ||
            track.property == TimelineProperty::Frame)
            key.ease = TimelineEase::Step;
        track.keys.push_back(std::move(key));
    }
    // Tracks without a valid key are not stored. readTimeline relies on this when it calls back()
    // on the keys.
    if (track.keys.empty()) return;
    // Sorting puts the latest key last. Being stable, it keeps file order among equal frames: 10,
    // 0, 10 becomes 0, then the first 10, then the second.
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const TimelineKey& x, const TimelineKey& y) { return x.frame < y.frame; });
    data.tracks.push_back(std::move(track));
}

// Reads animations and tracks first, because the default duration is derived from both. Explicit
// "duration" and "speed" values are applied after that.
void readTimeline(const Json& tl, const std::string& source, TimelineData& data) {
    const std::string where = source + ": timeline";
    int lastFrame = 0;
    auto anims = tl.FindMember("animations");
    if (anims != tl.MemberEnd()) {
        if (!anims->value.IsObject()) {
            bad(where, "animations", "an object", anims->value);
        } else {
            for (auto m = anims->value.MemberBegin(); m != anims->value.MemberEnd(); ++m) {
                const std::string name(m->name.GetString(), m->name.GetStringLength());
                const Json& r = m->value;
                int s = 0, e = 0;
                // The array and size tests come first, since indexing is valid only on an array
                // with two elements. Equal start and end is accepted as an animation of one frame
                // position.
                if (!r.IsArray() || r.Size() != 2 || !toInt(r[0], s) || !toInt(r[1], e) || s < 0 ||
                    e < s) {
                    logError(kTag,
                             "%s: animation \"%s\" must be [start, end] with 0 <= start <= end; "
                             "skipped",
                             where.c_str(), name.c_str());
                    continue;
                }
                // A later animation with the same name replaces this range.
                data.animations[name] = {s, e};
                lastFrame = std::max(lastFrame, e);
            }
        }
    }
    auto tracks = tl.FindMember("tracks");
    if (tracks != tl.MemberEnd()) {
        if (!tracks->value.IsArray()) {
            bad(where, "tracks", "an array", tracks->value);
        } else {
            int index = 0;
            for (const Json& t : tracks->value.GetArray()) {
                const std::string tw = where + " track " + std::to_string(index++);
                if (!t.IsObject()) {
                    logError(kTag, "%s: must be an object, found %s; skipped", tw.c_str(),
                             typeName(t));
                    continue;
                }
                readTrack(t, tw, data);
            }
        }
    }
    // With an animation ending at 30 and a last key at 45, the duration becomes 45.
    for (const auto& t : data.tracks) lastFrame = std::max(lastFrame, t.keys.back().frame);
    data.duration = lastFrame;
    auto dur = tl.FindMember("duration");
    if (dur != tl.MemberEnd()) {
        int d = 0;
        if (!toInt(dur->value, d) || d < 0)
            bad(where, "duration", "an integer not below 0", dur->value);
        else
            data.duration = d;
    }
    auto speed = tl.FindMember("speed");
    if (speed != tl.MemberEnd()) {
        float s = 0;
        // Zero is refused along with negative values, and data.speed then keeps its default.
        if (!toFloat(speed->value, s) || s <= 0)
            bad(where, "speed", "a number above 0", speed->value);
        else
            data.speed = s;
    }
}

}  // namespace

// Swaps the file's extension for ".json", or appends it when there is none: "ui/main.abc" and
// "ui/main" both give "ui/main.json".
std::string jsonPath(const std::string& file) {
    const size_t slash = file.find_last_of("/\\");
    const size_t dot = file.find_last_of('.');
    // A dot counts as an extension only inside the last path part and not as its first character.
    // "ui.v2/main" gives "ui.v2/main.json" and "ui/.main" gives "ui/.main.json".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return file + ".json";
    return file.substr(0, dot) + ".json";
}

// The false returns all come before anything is written to out, so a failed read leaves it as a
// default Document.
bool read(const std::string& text, const std::string& source, Document& out) {
    out = Document();
    rapidjson::Document doc;
    // Iterative parsing: deeply nested input cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError()) {
        logError(kTag, "%s: not valid JSON (%s at offset %zu)", source.c_str(),
                 rapidjson::GetParseError_En(doc.GetParseError()), doc.GetErrorOffset());
        return false;
    }
    if (!doc.IsObject()) {
        logError(kTag, "%s: the top level must be an object", source.c_str());
        return false;
    }
    auto root = doc.FindMember("root");
    if (root == doc.MemberEnd() || !root->value.IsObject()) {
        logError(kTag, "%s: \"root\" must be a node object", source.c_str());
        return false;
    }
    // The frame rate sits at the top level of the file, beside "timeline". It is stored even when
    // no timeline follows, and readTimeline does not overwrite it.
    auto rate = doc.FindMember("frameRate");
    if (rate != doc.MemberEnd()) {
        float r = 0;
        if (!toFloat(rate->value, r) || r <= 0)
            bad(source, "frameRate", "a number above 0", rate->value);
        else
            out.timeline.frameRate = r;
    }
    std::string rootName;
    auto n = root->value.FindMember("name");
    // This copy is only for the path in messages. readNode reads the name again for the spec, so
    // an unnamed root is not given the name "(root)".
    if (n != root->value.MemberEnd() && n->value.IsString()) rootName = n->value.GetString();
    readNode(root->value, source, rootName.empty() ? "(root)" : rootName, 0, out.root);
    auto tl = doc.FindMember("timeline");
    if (tl != doc.MemberEnd()) {
        if (!tl->value.IsObject()) {
            bad(source, "timeline", "an object", tl->value);
        } else {
            // Set before the contents are read, so a timeline whose tracks are all refused still
            // counts as present.
            out.hasTimeline = true;
            readTimeline(tl->value, source, out.timeline);
        }
    }
    return true;
}

}  // namespace layoutreader
}  // namespace engine
