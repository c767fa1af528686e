/*
 * Keeps the hexagonal grid of bubbles and answers questions about it. Points turn into cells and
 * back by one pair of formulas, and the group, drop, ring and line searches read neighbours
 * through findAround and occupants through getBubble. The row table holds plain pointers while
 * bubbleList holds the references, so addBubble and removeBubble change both together. Searches
 * append to the caller's list and use what it already contains as their visited set. They go by
 * the row and column stored in each bubble, so those must match its cell: adjustBubble sets them,
 * then addBubble stores the bubble.
 */
#include "game/LogicBubble.h"

#include <climits>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "game/ItemBubble.h"

namespace {

const char* const kTag = "LogicBubble";

bool isOdd(int row) { return (row & 1) != 0; }

}  // namespace

// Visits of the cell rings search that have run to completion, by cell: a later
// visit of the same cell at the same or a deeper level finds every bubble already
// listed, so it can be skipped without changing any ring number.
struct LogicBubble::CellVisits {
    std::map<std::pair<int, int>, int> done;
};

LogicBubble* LogicBubble::create() { return engine::createAutoreleased<LogicBubble>(); }

LogicBubble::~LogicBubble() = default;

// Map keys are sorted, so the last key is the highest row. Rows that hold no bubble still count.
int LogicBubble::rowCount() const { return rows.empty() ? 0 : rows.rbegin()->first + 1; }

// ---- geometry ------------------------------------------------------------

engine::Vec2 LogicBubble::getPosByRowCol(int row, int col) const {
    // With radius 10 and row height 17.32, cell (1, 2) gives x = 40 + 10 + 10 = 60 and y = -(17.32
    // + 8.66) = -25.98, the centre of the cell.
    float x = 2.0f * radius * static_cast<float>(col) + radius;
    if (isOdd(row)) x += radius;
    const float y = -(static_cast<float>(row) * rowHeight + rowHeight / 2.0f);
    return {x, y};
}

engine::Vec2 LogicBubble::getPosByRowCol(const stRowCol& cell) const { return getPosByRowCol(cell.row, cell.col); }

stRowCol LogicBubble::getRowColByPos(const engine::Vec2& p) const {
    // Inverse of getPosByRowCol: with radius 10 and row height 17.32, the point (60, -25.98) gives
    // 1.5 for the row and (60 - 10) / 20 = 2.5 for the column, so cell (1, 2). A zero row height
    // or radius yields index 0 instead of a division by zero.
    int row = rowHeight > 0.0f ? Config::toIntSaturated(-p.y / rowHeight) : 0;
    const int count = rowCount();
    if (row < 0) {
        row = 0;
    } else if (row >= count) {
        // An empty table has no last row: row 0, so that addBubble grows the table.
        row = count > 0 ? count - 1 : 0;
    }
    // The shift depends on whether the row is odd, so the row has to be clamped before the column
    // is worked out.
    const float shift = isOdd(row) ? radius : 0.0f;
    int col = radius > 0.0f ? Config::toIntSaturated((p.x - shift) / (2.0f * radius)) : 0;
    if (col > columns - 1) col = columns - 1;
    if (col < 0) col = 0;
    return {row, col};
}

// There is no upper limit on the row: a cell below the last row is valid, which lets a bubble
// attach there and addBubble grow the table.
bool LogicBubble::isValidRowCol(int row, int col) const { return row >= 0 && col >= 0 && col < columns; }

void LogicBubble::findAround(std::vector<stRowCol>& out, int row, int col) const {
    if (!isValidRowCol(row, col)) return;
    // Column of the left-hand neighbour in the rows above and below; the right-hand one is e + 1.
    // Cell (2, 3) in an even row touches columns 2 and 3 of rows 1 and 3, while cell (3, 3) in an
    // odd row touches columns 3 and 4 of rows 2 and 4.
    const int e = isOdd(row) ? col : col - 1;
    const stRowCol candidates[6] = {
        {row - 1, e},      // upper left
        {row, col - 1},    // left
        {row + 1, e},      // lower left
        {row + 1, e + 1},  // lower right
        {row, col + 1},    // right
        {row - 1, e + 1},  // upper right
    };
    for (const stRowCol& c : candidates) {
        if (isValidRowCol(c.row, c.col)) out.push_back(c);
    }
}

void LogicBubble::findAround(std::vector<stRowCol>& out, const stRowCol& cell) const {
    findAround(out, cell.row, cell.col);
}

// ---- cells ---------------------------------------------------------------

ItemBubble* LogicBubble::getBubble(int row, int col) const {
    if (!isValidRowCol(row, col)) return nullptr;
    auto it = rows.find(row);
    if (it == rows.end()) return nullptr;
    const std::vector<ItemBubble*>& cells = it->second;
    return static_cast<std::size_t>(col) < cells.size() ? cells[static_cast<std::size_t>(col)] : nullptr;
}

ItemBubble* LogicBubble::getBubble(const stRowCol& cell) const { return getBubble(cell.row, cell.col); }

void LogicBubble::addBubble(ItemBubble* bubble, int row, int col) {
    if (bubble == nullptr) return;
    if (!isValidRowCol(row, col)) {
        engine::logError(kTag, "addBubble out of the grid:%d,%d", row, col);
        return;
    }
    // Adds one full row per pass, so no index is left out: storing into row 2 of an empty table
    // creates rows 0, 1 and 2.
    while (row >= rowCount()) {
        rows[rowCount()] = std::vector<ItemBubble*>(static_cast<std::size_t>(columns), nullptr);
    }
    std::vector<ItemBubble*>& cells = rows[row];
    // Rows written by others may be short; a cell past the end is an empty cell.
    if (cells.size() < static_cast<std::size_t>(columns)) cells.resize(static_cast<std::size_t>(columns), nullptr);
    ItemBubble* occupant = cells[static_cast<std::size_t>(col)];
    // Leaving here keeps the bubble from being appended to bubbleList a second time.
    if (occupant == bubble) return;  // already there
    if (occupant != nullptr) {
        engine::logWarn(kTag, "addBubble null:%d,%d", row, col);
        // Holds a reference through the next two calls, because leaving the parent and bubbleList
        // could otherwise release the occupant while it is still in use.
        engine::RefPtr<ItemBubble> keep(occupant);
        occupant->removeFromParent();
        removeBubble(occupant);
        // removeBubble clears the cell named by the occupant's own row and column, which may not
        // be this one, so this cell is cleared explicitly.
        cells[static_cast<std::size_t>(col)] = nullptr;
    }
    cells[static_cast<std::size_t>(col)] = bubble;
    bubbleList.pushBack(bubble);
}

void LogicBubble::addBubble(ItemBubble* bubble, const stRowCol& cell) { addBubble(bubble, cell.row, cell.col); }

void LogicBubble::removeBubble(ItemBubble* bubble) {
    if (bubble == nullptr) return;
    const int row = bubble->getRow();
    const int col = bubble->getColumn();
    // The cell is cleared only if it really holds this bubble. A bubble that was given a cell but
    // never stored must not wipe out another one placed there.
    if (isValidRowCol(row, col)) {
        auto it = rows.find(row);
        if (it != rows.end() && static_cast<std::size_t>(col) < it->second.size() &&
            it->second[static_cast<std::size_t>(col)] == bubble) {
            it->second[static_cast<std::size_t>(col)] = nullptr;
        }
    }
    bubbleList.eraseObject(bubble);  // may release the last reference: last use
}

stRowCol LogicBubble::adjustBubble(ItemBubble* bubble) {
    if (bubble == nullptr) return {};
    const engine::Vec2 pos = bubble->getPosition();
    stRowCol cell = getRowColByPos(pos);
    if (getBubble(cell) != nullptr) {
        std::vector<stRowCol> around;
        findAround(around, cell);
        bool found = false;
        float best = 0.0f;
        // Stays the occupied cell when no neighbour is empty; a following addBubble then replaces
        // the occupant. On equal distances the earlier neighbour in findAround order wins.
        stRowCol choice = cell;
        for (const stRowCol& n : around) {
            if (getBubble(n) != nullptr) continue;
            const float d = Config::range(getPosByRowCol(n), pos);
            if (!found || d < best) {
                found = true;
                best = d;
                choice = n;
            }
        }
        cell = choice;
    }
    bubble->setPosition(getPosByRowCol(cell));
    bubble->setRow(cell.row);
    bubble->setColumn(cell.col);
    return cell;
}

// ---- searches ------------------------------------------------------------

ItemBubble* LogicBubble::findBottom() const {
    // Rows emptied by removeBubble remain in the table, so the walk passes over them until it
    // meets a bubble.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        for (ItemBubble* b : it->second) {
            if (b != nullptr) return b;
        }
    }
    return nullptr;
}

// Lists all matching neighbours first, then follows each in depth. Membership in `out` ends the
// recursion, so the caller should put `start` there beforehand, or a neighbour may list it again.
// A clear level is the length of the path that reached the bubble first, which is not always the
// shortest one.
void LogicBubble::findSames(engine::RefVector<ItemBubble>& out, ItemBubble* start, int type, int level) {
    if (start == nullptr) return;
    const int L = level + 1;
    std::vector<stRowCol> around;
    findAround(around, start->getRC());
    std::vector<ItemBubble*> fresh;  // alive: `out` holds them
    for (const stRowCol& cell : around) {
        ItemBubble* b = getBubble(cell);
        if (b != nullptr && b->isSame(type) && !out.contains(b)) {
            b->setClearLv(L);
            out.pushBack(b);
            fresh.push_back(b);
        }
    }
    if (type != kTypeWildcard) {
        for (ItemBubble* b : fresh) findSames(out, b, type, L);
        return;
    }

    // A wildcard completes each touching colour on its own: every class gets a working
    // copy of the group as it stands now and is kept only when it reaches 3.
    std::map<int, std::vector<ItemBubble*>> byClass;
    for (ItemBubble* b : fresh) byClass[b->infoRef().type].push_back(b);
    // The copies are all made before `out` changes below, so keeping or rejecting one class does
    // not alter the group another class starts from.
    std::map<int, engine::RefVector<ItemBubble>> copies;
    for (const auto& kv : byClass) copies.emplace(kv.first, out);

    for (const auto& kv : byClass) {
        const int cls = kv.first;
        engine::RefVector<ItemBubble>& copy = copies[cls];
        const std::size_t base = copy.size();
        int k = copy.contains(start) ? 1 : 0;
        for (ItemBubble* n : kv.second) findSames(copy, n, cls, L);
        // The fresh neighbours are the last entries of the group as copied, so counting starts at
        // them and runs on through what the recursion added. With the start listed and two
        // matching fresh neighbours, base is 3, the loop begins at 1, and k = 1 + 2 = 3 keeps the
        // class.
        for (std::size_t i = base - fresh.size(); i < copy.size(); ++i) {
            if (copy[i]->isSame(cls)) ++k;
        }
        if (k >= 3) {
            // Entries before base came from `out` itself. Later ones still need the check, since
            // another class may already have added the same bubble.
            for (std::size_t i = base; i < copy.size(); ++i) {
                if (!out.contains(copy[i])) out.pushBack(copy[i]);
            }
        } else if (cls != kTypeWildcard) {
            // Too few for a group: the neighbours of this class, listed at the top of the call,
            // are taken out again. Wildcard neighbours stay even when their own class falls short.
            for (const stRowCol& cell : around) {
                ItemBubble* b = getBubble(cell);
                if (b != nullptr && b->infoRef().type == cls) out.eraseObject(b);
            }
        }
    }
}

// Everything findDrops reads: the table's size, and from topRow on each row's cells with
// each occupant's own row and column (the search follows those).
void LogicBubble::dropSearchKey(std::vector<std::intptr_t>& key, int topRow) const {
    key.clear();
    key.push_back(topRow);
    key.push_back(columns);
    key.push_back(rowCount());
    for (auto it = rows.lower_bound(topRow); it != rows.end(); ++it) {
        key.push_back(it->first);
        // Writing the row's length ahead of its cells keeps the flattened key unambiguous when
        // rows differ in length.
        key.push_back(static_cast<std::intptr_t>(it->second.size()));
        for (ItemBubble* b : it->second) {
            key.push_back(reinterpret_cast<std::intptr_t>(b));
            if (b != nullptr) {
                key.push_back(b->getRow());
                key.push_back(b->getColumn());
            }
        }
    }
}

namespace {

// Aligned addresses share their low bits, so high bits are mixed down before masking. The mask
// must be a power of two minus one.
std::size_t slotOf(const ItemBubble* bubble, std::size_t mask) {
    auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(bubble));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h) & mask;
}

}  // namespace

// True when the bubble was not in the set yet.
bool LogicBubble::markSeen(const ItemBubble* bubble) const {
    std::vector<const ItemBubble*>& set = drops_.seen;
    const std::size_t mask = set.size() - 1;
    // Linear probing with no other bound: it ends because a free slot always exists, which
    // findDrops ensures when it sizes the set. Null marks a free slot, so callers must not pass a
    // null bubble.
    for (std::size_t i = slotOf(bubble, mask);; i = (i + 1) & mask) {
        if (set[i] == bubble) return false;
        if (set[i] == nullptr) {
            set[i] = bubble;
            return true;
        }
    }
}

bool LogicBubble::isSeen(const ItemBubble* bubble) const {
    const std::vector<const ItemBubble*>& set = drops_.seen;
    const std::size_t mask = set.size() - 1;
    for (std::size_t i = slotOf(bubble, mask);; i = (i + 1) & mask) {
        if (set[i] == bubble) return true;
        if (set[i] == nullptr) return false;
    }
}

// Marks everything reachable from the occupied cells of topRow, then reports the unmarked bubbles
// from that row down. A topRow outside the table reports nothing and leaves the stored answer
// alone.
void LogicBubble::findDrops(engine::RefVector<ItemBubble>& out, int topRow) const {
    if (topRow < 0 || topRow >= rowCount()) return;
    DropSearch& d = drops_;
    dropSearchKey(d.key, topRow);
    if (d.valid && d.key == d.lastKey) {
        // These are plain pointers that keep nothing alive. They are read only after the keys
        // match, when each one has just been found in a cell again.
        for (ItemBubble* b : d.lastDrops) out.pushBack(b);
        return;
    }
    // The set holds at most every cell's bubble: keep it at most half full.
    std::size_t cells = 0;
    for (auto it = rows.lower_bound(topRow); it != rows.end(); ++it) cells += it->second.size();
    // Doubling keeps the capacity a power of two, as the mask requires: 20 cells need at least 42
    // slots, so 16 grows to 32 and then 64.
    std::size_t capacity = 16;
    while (capacity < 2 * cells + 2) capacity *= 2;
    d.seen.assign(capacity, nullptr);
    d.listed.clear();
    auto top = rows.find(topRow);
    if (top != rows.end()) {
        for (ItemBubble* b : top->second) {
            if (b != nullptr && markSeen(b)) d.listed.push_back(b);
        }
    }
    // `listed` serves as the queue and grows during the walk, hence the index instead of
    // iterators, which push_back could invalidate.
    for (std::size_t i = 0; i < d.listed.size(); ++i) {
        d.around.clear();
        findAround(d.around, d.listed[i]->getRC());
        for (const stRowCol& cell : d.around) {
            // Rows above topRow give no support: a bubble linked to the rest only through them
            // counts as a drop.
            if (cell.row < topRow) continue;
            ItemBubble* b = getBubble(cell);
            if (b != nullptr && markSeen(b)) d.listed.push_back(b);
        }
    }
    d.lastDrops.clear();
    for (auto it = rows.lower_bound(topRow); it != rows.end(); ++it) {
        for (ItemBubble* b : it->second) {
            if (b != nullptr && !isSeen(b)) d.lastDrops.push_back(b);
        }
    }
    for (ItemBubble* b : d.lastDrops) out.pushBack(b);
    // Swapping keeps both buffers allocated; the old key is overwritten by the next call.
    d.lastKey.swap(d.key);
    d.valid = true;
}

void LogicBubble::findHitArounds(engine::RefVector<ItemBubble>& out, ItemBubble* bubble, int level,
                                 int maxLevel) const {
    // From level 0 with maxLevel 2, neighbours get hit level 1 and their neighbours 2, and then
    // the search stops. The starting bubble is not added here, so unless the caller lists it
    // first, a neighbour can pick it up as a hit.
    if (bubble == nullptr || level + 1 > maxLevel) return;
    const int L = level + 1;
    std::vector<stRowCol> around;
    findAround(around, bubble->getRC());
    std::vector<ItemBubble*> fresh;
    for (const stRowCol& cell : around) {
        ItemBubble* b = getBubble(cell);
        if (b != nullptr && !out.contains(b)) {
            b->setHitLv(L);
            out.pushBack(b);
            fresh.push_back(b);
        }
    }
    for (ItemBubble* b : fresh) findHitArounds(out, b, L, maxLevel);
}

void LogicBubble::findHitArounds(engine::RefVector<ItemBubble>& out, const stRowCol& cell, int level,
                                 int maxLevel) const {
    // The record is only meaningful for one `out` list and one maxLevel, so each search starts
    // with an empty one.
    CellVisits visits;
    findHitAroundsCell(out, cell, level, maxLevel, visits);
}

void LogicBubble::findHitAroundsCell(engine::RefVector<ItemBubble>& out, const stRowCol& cell, int level,
                                     int maxLevel, CellVisits& visits) const {
    if (level + 1 > maxLevel) return;
    const std::pair<int, int> key(cell.row, cell.col);
    auto done = visits.done.find(key);
    if (done != visits.done.end() && done->second <= level) return;
    const int L = level + 1;
    std::vector<stRowCol> around;
    findAround(around, cell);
    for (const stRowCol& c : around) {
        ItemBubble* b = getBubble(c);
        if (b != nullptr && !out.contains(b)) {
            b->setHitLv(L);
            out.pushBack(b);
        }
    }
    for (const stRowCol& c : around) findHitAroundsCell(out, c, L, maxLevel, visits);
    // Looked up again because the recursion can come back to this cell and record it. A cell
    // entered at level 0 may be finished at level 2 from a neighbour first; the smaller level then
    // replaces it, as it covers more.
    done = visits.done.find(key);
    if (done == visits.done.end() || level < done->second) visits.done[key] = level;
}

// Works breadth first: each visit collects the empty cells around one bubble and queues its
// occupied neighbours. Cells already in `out` are not added again and do not count towards n.
// Found cells may lie below the last row.
void LogicBubble::findBorns(std::vector<stRowCol>& out, ItemBubble* bubble, int n) const {
    if (n < 1 || bubble == nullptr) return;
    std::vector<ItemBubble*> visited;
    // The starting bubble is not entered here, so a neighbour can queue it once more; that visit
    // adds nothing, as its empty cells are already listed.
    std::unordered_set<const ItemBubble*> seen;
    std::vector<stRowCol> around;
    auto visit = [&](ItemBubble* b) {
        around.clear();
        findAround(around, b->getRC());
        for (const stRowCol& cell : around) {
            ItemBubble* occupant = getBubble(cell);
            if (occupant == nullptr) {
                bool taken = false;
                for (const stRowCol& o : out) {
                    if (o == cell) {
                        taken = true;
                        break;
                    }
                }
                if (!taken) {
                    out.push_back(cell);
                    if (--n == 0) return true;
                }
            } else if (seen.insert(occupant).second) {
                visited.push_back(occupant);
            }
        }
        return false;
    };
    if (visit(bubble)) return;
    for (std::size_t i = 0; i < visited.size(); ++i) {
        if (visit(visited[i])) return;
    }
}

void LogicBubble::findLines(engine::RefVector<ItemBubble>& out, ItemBubble* bubble, int level) const {
    if (bubble == nullptr) return;
    auto it = rows.find(bubble->getRow());
    if (it == rows.end()) return;
    const std::vector<ItemBubble*>& cells = it->second;
    const int width = static_cast<int>(cells.size());
    const int col = bubble->getColumn();
    int k = 1;
    for (int c = col + 1; c < width; ++c) {
        if (c < 0) continue;
        ItemBubble* b = cells[static_cast<std::size_t>(c)];
        if (b == nullptr) continue;
        // k rises only for occupied cells, so gaps leave no jump in the levels. From column 3 at
        // level 0, with bubbles in columns 2, 4 and 6, column 4 gets 1, column 6 gets 2 and column
        // 2 gets 1.
        b->setClearLv(level + k++);
        out.pushBack(b);
    }
    k = 1;
    // Starts no further right than the row's last cell, in case the bubble's column lies beyond a
    // short row.
    for (int c = (col > width ? width : col) - 1; c >= 0; --c) {
        ItemBubble* b = cells[static_cast<std::size_t>(c)];
        if (b == nullptr) continue;
        b->setClearLv(level + k++);
        out.pushBack(b);
    }
    bubble->setClearLv(level);
    out.pushBack(bubble);
}

// ---- colours -------------------------------------------------------------

std::string LogicBubble::getRandBubbleID() { return std::to_string(engine::Random::next() % 5 + 1); }

std::string LogicBubble::getLimitRandBubbleID(engine::Node* node, engine::RefVector<ItemBubble> bubbles,
                                              float yLimit) {
    std::vector<std::string> ids;
    for (ItemBubble* b : bubbles) {
        if (b == nullptr || !isBaseBubble(b->infoRef().idStr)) continue;
        // Positions are relative to the bubbles' parent, so node has to be that space. Without a
        // node the raw position is compared with yLimit.
        const engine::Vec2 world = node != nullptr ? node->convertToWorldSpace(b->getPosition()) : b->getPosition();
        if (world.y < yLimit) {
            ids.push_back(b->infoRef().idStr);
            engine::logDebug(kTag, "ItemFrog Color:%s", b->infoRef().idStr.c_str());
        }
    }
    if (!ids.empty()) {
        // Repeated ids act as weights: three "1" bubbles and one "2" make "1" three times as
        // likely.
        const std::string& id = ids[static_cast<std::size_t>(engine::Random::next()) % ids.size()];
        engine::logDebug(kTag, "choose color:%s", id.c_str());
        return id;
    }
    engine::logDebug(kTag, "rand color");
    return getRandBubbleID();
}

bool LogicBubble::isBaseBubble(const std::string& id) {
    return id == "1" || id == "2" || id == "3" || id == "4" || id == "5";
}

bool LogicBubble::isCollectionBubble(const std::string& id) {
    return id == "6" || id == "7" || id == "8" || id == "9" || id == "m";
}

// ---- flight --------------------------------------------------------------

bool LogicBubble::isPointInBubble(engine::Node* dot) const {
    if (dot == nullptr || board == nullptr) return false;
    const engine::Vec2 p = Config::convertPosTo(dot, board) - engine::Vec2(radius, radius);
    if (p.y > 0.0f) return true;  // above the board's top edge
    const float d = dot->getContentSize().width * dot->getScale();
    ItemBubble* b = getBubble(getRowColByPos(p));
    if (b == nullptr) return false;
    // Getting the cell alone is not enough: getRowColByPos clamps, so a dot below the last row
    // still resolves to a cell in it. The bubble's box must also meet the dot's circle.
    return b->getBoundingBox().intersectsCircle(p, d / 2.0f);
}

bool LogicBubble::isShootBubbleStop(ItemBubble* flyer, ItemBubble* target) const {
    if (flyer != nullptr && flyer->infoRef().own == 1) return false;
    if (target != nullptr && target->infoRef().hit == 1) return false;
    return true;
}

ItemBubble* LogicBubble::getBubbleCollision(ItemBubble* flyer) const {
    if (flyer == nullptr) return nullptr;
    // Two bubbles touch at a distance of 2 radii; stopping at 1.8 lets them overlap slightly, so a
    // flyer can pass through tight gaps. With radius 20 that is 36 instead of 40.
    const float stop = radius * 1.8f;
    // Turns a clockwise rotation with 0 straight up into an angle with 90 straight up: a rotation
    // of 30 becomes 60.
    const float travel = 90.0f - flyer->getRotation();
    const engine::Vec2 p = board != nullptr ? Config::convertPosTo(flyer, board) : flyer->getPosition();
    std::vector<stRowCol> cells;
    cells.reserve(7);
    const stRowCol under = getRowColByPos(p);
    cells.push_back(under);
    findAround(cells, under);
    for (const stRowCol& cell : cells) {
        ItemBubble* b = getBubble(cell);
        if (b == nullptr) continue;
        const engine::Vec2 q = b->getPosition();
        if (q.y > p.y + 2.0f * radius) return nullptr;
        const float dist = Config::range(p, q);
        float diff = Config::angle(p, q) - travel;
        // Brings the difference back into -180 to 180, or directions on either side of the wrap
        // would look far apart: -170 against 170 gives -340, which becomes 20.
        if (diff > 180.0f) diff -= 360.0f;
        if (diff < -180.0f) diff += 360.0f;
        // A bubble that would stop the flyer counts only within 60 degrees of its direction, so
        // ones beside or behind it are passed. Pass-through contacts are reported from any
        // direction, except for bubbles in the flyer's ignore list.
        if (dist <= stop && !flyer->getIgnoreHits().contains(b) &&
            (!isShootBubbleStop(flyer, b) || (diff > -60.0f && diff < 60.0f))) {
            return b;
        }
    }
    return nullptr;
}

void LogicBubble::checkDroping() {
    // Runs from the end so that an erase does not shift entries still to be checked. Testing
    // before the decrement also makes an empty list end at once despite the unsigned index.
    for (std::size_t i = fallList.size(); i-- > 0;) {
        if (fallList[i]->getParent() == nullptr) fallList.erase(i);
    }
}
