// The small effects every part of level play uses: sounds, the bump of board bubbles,
// timed removal, layouts that play an animation once, and text and visibility of layout
// nodes. Each helper takes a null node quietly: a layout that lacks a node shows less.
#pragma once

#include <functional>
#include <string>

#include "engine/Fwd.h"
#include "engine/Geometry.h"

namespace playfx {

// A sound effect, when sound is on.
void playSound(const std::string& file);

// The button click every button handler starts with.
constexpr const char* kClickSound = "audio/Kivra2_btn_click.mp3";
inline void playClick() { playSound(kClickSound); }

// The three relative moves of a wobble or bump; they add up to zero.
engine::Sequence* bumpMoves(const engine::Vec2& v);

// Waits, then removes the node it runs on.
engine::Sequence* removeAfter(float seconds);

// Waits, then calls `then`.
engine::Sequence* callAfter(float seconds, std::function<void()> then);

// A layout with its own timeline running on it, added to parent at z; the timeline goes
// to `timeline` (null when the file has none). Null when the file is missing or there
// is no parent.
engine::Node* addAnimated(const std::string& file, engine::Node* parent, engine::Timeline** timeline, int z = 0);

// The same, playing the named animation once (none when empty) and removing itself
// after `life` seconds.
engine::Node* playOnce(const std::string& file, const std::string& animation, engine::Node* parent, float life,
                       int z = 0);

// A layout with its own timeline running on it, not yet added anywhere. A file that does
// not load (logged by the loader) gives an empty node and timeline: never null.
engine::Node* loadAnimated(const std::string& file, engine::Timeline** timeline);

void setText(engine::Node* node, const std::string& text);
void setShown(engine::Node* node, bool shown);

}  // namespace playfx
