// Value types of the board pieces: a grid cell, the life-cycle state of a bubble and
// the record flag values of the bubble table that the pieces test.
#pragma once

// A grid cell. Rows count from 0 at the top of the board and go downward.
struct stRowCol {
    int row = 0;
    int col = 0;

    stRowCol() = default;
    stRowCol(int r, int c) : row(r), col(c) {}

    bool operator==(const stRowCol& o) const { return row == o.row && col == o.col; }
    bool operator!=(const stRowCol& o) const { return !(*this == o); }
};

enum eBubbleState {
    kBubbleNone = 0,   // reset
    kBubbleReady = 1,  // waiting in the launcher
    kBubbleShoot = 2,  // flying
    kBubbleFixed = 3,  // fixed in a board cell
    kBubbleClear = 4,  // bursting
    kBubbleDrop = 5,   // falling as a physics body
};

// Matching classes of the record's "type" with a meaning of their own.
enum eBubbleType {
    kTypeWildcard = 0,  // matches every class but kTypeNoMatch
    kTypeNoMatch = 1,   // never matches
};

// Record "hit" 3: taken by an area clear, a black hole or a lightning row, the bubble
// runs its function instead of being removed.
constexpr int kHitFuncOnClear = 3;
// Record "drop" 1: taken by those or cut loose, the bubble also runs its function.
constexpr int kDropFunc = 1;
