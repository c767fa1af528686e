// The board model of one level: hexagonal grid geometry in the board node's space,
// the rows of cells, the lists that hand bubbles from one stage of play to the next,
// and every search over the grid. It draws nothing and runs no timers.
//
// Board space: origin at the board's top-left corner, x to the right, y up, so rows
// lie at negative y. Odd rows are shifted right by one radius.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Ref.h"
#include "game/BubbleTypes.h"
#include "game/GameTypes.h"

class ItemBubble;

class LogicBubble : public engine::Node {
public:
    // Always succeeds; the creator fills the members below before first use.
    static LogicBubble* create();
    ~LogicBubble() override;

    // ---- state (filled and read directly by the level-play layer)
    engine::Node* board = nullptr;  // layout node "bubbles"; positions are in its space
    int columns = 0;                // cells per row
    float rowHeight = 0.0f;         // radius × √3
    float radius = 0.0f;
    // Row index -> exactly `columns` cells, null for an empty cell. Does not keep the
    // bubbles alive; the lists below do.
    std::map<int, std::vector<ItemBubble*>> rows;
    engine::RefVector<ItemBubble> bubbleList;  // placed, in placement order
    engine::RefVector<ItemBubble> shootList;   // in flight
    engine::RefVector<ItemBubble> hitList;     // to wobble around an impact
    engine::RefVector<ItemBubble> clearList;   // to burst
    engine::RefVector<ItemBubble> dropList;    // cut loose, about to fall
    engine::RefVector<ItemBubble> fallList;    // falling as physics bodies

    // Number of rows of the table: one past the highest row index, 0 when empty.
    int rowCount() const;

    // ---- geometry
    engine::Vec2 getPosByRowCol(int row, int col) const;
    engine::Vec2 getPosByRowCol(const stRowCol& cell) const;
    // The clamped cell under a point: above the board row 0, below the last row the last
    // row (row 0 for an empty table), beyond either side the first or last column.
    stRowCol getRowColByPos(const engine::Vec2& p) const;
    bool isValidRowCol(int row, int col) const;
    // Appends the valid neighbours in the fixed order: upper left, left, lower left,
    // lower right, right, upper right. Nothing for an invalid cell.
    void findAround(std::vector<stRowCol>& out, int row, int col) const;
    void findAround(std::vector<stRowCol>& out, const stRowCol& cell) const;

    // ---- cells
    // Null for a row outside the table or an invalid cell.
    ItemBubble* getBubble(int row, int col) const;
    ItemBubble* getBubble(const stRowCol& cell) const;
    // Grows the table to the row, replaces (logged, removed from the board) an
    // occupant, stores the bubble and appends it to `bubbleList`. An invalid cell is
    // refused (logged).
    void addBubble(ItemBubble* bubble, int row, int col);
    void addBubble(ItemBubble* bubble, const stRowCol& cell);
    // Frees the bubble's own cell when it holds this bubble and drops it from
    // `bubbleList` (which may release it). Null is ignored.
    void removeBubble(ItemBubble* bubble);
    // Moves the bubble to the cell under it, or to the nearest empty neighbour of that
    // cell when it is occupied, sets its row and column and returns the cell. The cell
    // is not stored: the caller does that with addBubble.
    stRowCol adjustBubble(ItemBubble* bubble);

    // ---- searches
    // Lowest placed bubble (last row first, then from column 0), or null.
    ItemBubble* findBottom() const;
    // Same-colour group around start; type is start's matching class, level the clear
    // level of the caller (0 for the first call). Writes clear levels.
    void findSames(engine::RefVector<ItemBubble>& out, ItemBubble* start, int type, int level);
    // Bubbles of rows topRow.. that no longer hang from row topRow.
    void findDrops(engine::RefVector<ItemBubble>& out, int topRow) const;
    // Rings around a bubble (only occupied cells carry the search on) or around a cell
    // (every neighbour cell does); writes hit levels level + 1 .. maxLevel.
    void findHitArounds(engine::RefVector<ItemBubble>& out, ItemBubble* bubble, int level, int maxLevel) const;
    void findHitArounds(engine::RefVector<ItemBubble>& out, const stRowCol& cell, int level, int maxLevel) const;
    // Up to n empty cells near the bubble, ring by ring through occupied bubbles.
    void findBorns(std::vector<stRowCol>& out, ItemBubble* bubble, int n) const;
    // The rest of the bubble's row (right side, then left side, with rising clear
    // levels), then the bubble itself at `level`.
    void findLines(engine::RefVector<ItemBubble>& out, ItemBubble* bubble, int level) const;

    // ---- colours
    // "1".."5" with equal chances.
    static std::string getRandBubbleID();
    // One entry per base-colour bubble whose world y (through node) is below yLimit,
    // picked uniformly; a uniform colour when there is none.
    static std::string getLimitRandBubbleID(engine::Node* node, engine::RefVector<ItemBubble> bubbles, float yLimit);
    static bool isBaseBubble(const std::string& id);
    // The ids of the collection goals' bubbles: "6" to "9" and "m".
    static bool isCollectionBubble(const std::string& id);

    // ---- flight
    // The aiming guide stops at a dot above the board's top edge or on a bubble.
    bool isPointInBubble(engine::Node* dot) const;
    // False for a pass-through contact: the flyer's "own" or the target's "hit" is 1.
    bool isShootBubbleStop(ItemBubble* flyer, ItemBubble* target) const;
    // The bubble a flying bubble touches, or null.
    ItemBubble* getBubbleCollision(ItemBubble* flyer) const;
    // Drops from fallList the bubbles that no longer have a parent.
    void checkDroping();

protected:
    friend class engine::CreateAccess;
    LogicBubble() = default;

private:
    // Scratch of the drop search, kept between calls so that a search allocates nothing
    // once warm, and a search of an unchanged board (the level checks every frame while
    // the top row shows) answers from the last one.
    struct DropSearch {
        std::vector<std::intptr_t> key;      // what the answer depends on, flattened
        std::vector<std::intptr_t> lastKey;  // of the last answer
        std::vector<ItemBubble*> lastDrops;  // the last answer
        std::vector<ItemBubble*> listed;     // hanging bubbles, in search order
        std::vector<const ItemBubble*> seen; // open-addressing set of the listed ones
        std::vector<stRowCol> around;
        bool valid = false;
    };
    mutable DropSearch drops_;
    void dropSearchKey(std::vector<std::intptr_t>& key, int topRow) const;
    bool markSeen(const ItemBubble* bubble) const;
    bool isSeen(const ItemBubble* bubble) const;

    struct CellVisits;
    void findHitAroundsCell(engine::RefVector<ItemBubble>& out, const stRowCol& cell, int level, int maxLevel,
                            CellVisits& visits) const;
};
