#pragma once
// Keyframe data of a timeline, as read from a layout file (see engine/LAYOUT.md).
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine {

enum class TimelineProperty { Position, Scale, Rotation, Opacity, Visible, Frame };
enum class TimelineEase { Linear, Step, SineIn, SineOut, SineInOut };

struct TimelineKey {
    int frame = 0;
    float x = 0.0f, y = 0.0f;  // position / scale (x, y); rotation and opacity use x
    bool flag = false;         // visible
    std::string text;          // frame name
    TimelineEase ease = TimelineEase::Linear;  // the way to the next key
};

struct TimelineTrack {
    std::string node;  // name path, "" = the node the timeline runs on
    TimelineProperty property = TimelineProperty::Position;
    std::vector<TimelineKey> keys;  // sorted by frame
};

struct TimelineData {
    float frameRate = 60.0f;
    float speed = 1.0f;
    int duration = 0;  // frames
    std::map<std::string, std::pair<int, int>> animations;
    std::vector<TimelineTrack> tracks;
};

}  // namespace engine
