// The named numbers of the play field: the physics bodies of its parts with their tag and
// masks, and the tags of the layout nodes the level treats apart.
#pragma once

#include "engine/Node.h"

// The tag of a physics body tells the jar catch what met what.
enum eBodyTag {
    kBodyBubble = 1,    // a falling bubble, or a bonus shot from a jar
    kBodyObstacle = 2,  // a peg or a block
    kBodyJar = 3,
    kBodyWall = 4,
};

enum ePlayPart {
    kPartWalls,
    kPartPegs,
    kPartBlocks,
    kPartJars,
    kPartFallingBubble,
    kPartJarBonusShot,
};

// Two bodies collide when each one's category meets the other's collision mask: a falling
// bubble meets every static part but no other bubble; a bonus shot from a jar meets only
// the walls and blocks, and no jar catches it.
struct PlayBody {
    ePlayPart part;
    eBodyTag tag;
    int category;
    int collision;
    int contact;
};

inline constexpr PlayBody kPlayBodies[] = {
    // part              tag            category collision contact
    {kPartWalls,         kBodyWall,     0xF,     0xF,      0x1},
    {kPartPegs,          kBodyObstacle, 0x13,    0x13,     0x1},
    {kPartBlocks,        kBodyObstacle, 0xF,     0xF,      0x1},
    {kPartJars,          kBodyJar,      0x13,    0x13,     0x1},
    {kPartFallingBubble, kBodyBubble,   0x5,     0xA,      0x1},
    {kPartJarBonusShot,  kBodyBubble,   0x4,     0x8,      0x0},
};

constexpr bool playBodiesInPartOrder() {
    for (int i = 0; i < static_cast<int>(sizeof kPlayBodies / sizeof kPlayBodies[0]); ++i) {
        if (kPlayBodies[i].part != i) return false;
    }
    return true;
}
static_assert(playBodiesInPartOrder(), "kPlayBodies lists the parts in ePlayPart order");

constexpr const PlayBody& playBody(ePlayPart part) { return kPlayBodies[part]; }

// The three masks of a part on a body or on one shape.
template <class BodyOrShape>
void setPlayMasks(BodyOrShape* target, ePlayPart part) {
    const PlayBody& body = playBody(part);
    target->setCategoryBitmask(body.category);
    target->setCollisionBitmask(body.collision);
    target->setContactTestBitmask(body.contact);
}

// Node tags.
enum ePlayNodeTag {
    // A child of a shot bubble's layout that only shows in flight, e.g. a trail.
    kNodeFlightOnly = 99,
    // The board's fixed children, which neither scroll with the bubbles nor leave the screen.
    kNodeBoardTopLine = 777,
    kNodeBoardFixed = 778,
    // The board's effect layer, parent of the jar score pop-ups.
    kNodeBoardEffects = 1001,
};

inline bool isFixedBoardChild(const engine::Node* node) {
    return node->getTag() == kNodeBoardTopLine || node->getTag() == kNodeBoardFixed;
}

// The off-screen test of board children reaches this high: nothing is removed for being
// above the screen.
constexpr float kOffScreenCheckHeight = 88888.0f;
