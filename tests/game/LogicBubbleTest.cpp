// The grid model: geometry, neighbours, placing and snapping, and the searches.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PiecesFixture.h"
#include "config/Config.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "game/ItemBubble.h"
#include "game/LogicBubble.h"

using piecestest::PiecesTest;
using piecestest::kRadius;
using piecestest::str;

namespace {

class GridTest : public PiecesTest {
protected:
    void SetUp() override {
        PiecesTest::SetUp();
        logic = makeLogic();
    }
    LogicBubble* logic = nullptr;
};

// ---- geometry -------------------------------------------------------------

TEST_F(GridTest, CellCentresShiftOddRowsByOneRadius) {
    EXPECT_FLOAT_EQ(logic->rowHeight, 51.961525f);
    struct Case {
        int row, col;
        float x, y;
    };
    const Case cases[] = {
        {0, 0, 30.0f, -25.980762f},
        {1, 0, 60.0f, -77.942287f},
        {2, 3, 210.0f, -129.903809f},
        {3, 9, 600.0f, -181.865341f},
        {4, 9, 570.0f, -233.826859f},
    };
    for (const Case& c : cases) {
        const engine::Vec2 p = logic->getPosByRowCol(c.row, c.col);
        EXPECT_NEAR(p.x, c.x, 1e-3) << c.row << "," << c.col;
        EXPECT_NEAR(p.y, c.y, 1e-3) << c.row << "," << c.col;
        EXPECT_EQ(logic->getPosByRowCol(stRowCol(c.row, c.col)), p);
    }
}

TEST_F(GridTest, PointsMapToTheClampedCellUnderThem) {
    makeRows(logic, 5);
    struct Case {
        float x, y;
        int row, col;
    };
    const Case cases[] = {
        {59, -60, 1, 0},    // odd row: shifted band
        {29, -60, 1, 0},    // left of the odd row's first cell: clamped
        {700, -10, 0, 9},   // beyond the right side
        {100, 50, 0, 1},    // above the board
        {100, -1000, 4, 1}, // below the last row (row 4 is even)
        {-5, -10, 0, 0},    // truncation toward zero
        {90, -52, 1, 1},    // just inside row 1, on a column boundary
        {89.9f, -51.9f, 0, 1},
    };
    for (const Case& c : cases) {
        const stRowCol cell = logic->getRowColByPos(engine::Vec2(c.x, c.y));
        EXPECT_EQ(cell, stRowCol(c.row, c.col)) << c.x << "," << c.y << " -> " << str(cell);
    }
    // Every cell centre maps back to its own cell.
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < piecestest::kColumns; ++c) {
            EXPECT_EQ(logic->getRowColByPos(logic->getPosByRowCol(r, c)), stRowCol(r, c)) << r << "," << c;
        }
    }
}

TEST_F(GridTest, EmptyGridMapsEveryPointToRowZeroAndGrowsOnAdd) {
    ASSERT_EQ(logic->rowCount(), 0);
    EXPECT_EQ(logic->getRowColByPos(engine::Vec2(100, -1000)), stRowCol(0, 1));
    EXPECT_EQ(logic->getRowColByPos(engine::Vec2(400, 200)), stRowCol(0, 6));

    ItemBubble* b = ItemBubble::create();
    b->setInfo("1", true);
    b->setPosition(engine::Vec2(100, -1000));
    const stRowCol cell = logic->adjustBubble(b);
    EXPECT_EQ(cell, stRowCol(0, 1));
    logic->addBubble(b, cell);
    EXPECT_EQ(logic->rowCount(), 1);
    ASSERT_EQ(logic->rows[0].size(), 10u);
    EXPECT_EQ(logic->getBubble(0, 1), b);
    EXPECT_EQ(logic->bubbleList.size(), 1u);
}

TEST_F(GridTest, CellsOutsideTheGridAreRefused) {
    makeRows(logic, 2);
    ItemBubble* b = ItemBubble::create();
    b->setInfo("1", true);
    for (const stRowCol& bad : {stRowCol(-1, 0), stRowCol(0, -1), stRowCol(0, 10), stRowCol(-3, 12)}) {
        logic->addBubble(b, bad);
        EXPECT_EQ(logic->getBubble(bad), nullptr) << str(bad);
        EXPECT_FALSE(logic->isValidRowCol(bad.row, bad.col));
    }
    EXPECT_TRUE(logic->bubbleList.empty());
    EXPECT_EQ(logic->rows.count(-1), 0u);
    EXPECT_EQ(logic->rowCount(), 2);
    EXPECT_TRUE(log.contains("addBubble out of the grid:-1,0"));
    // A row past the table is simply empty; rows have no upper limit.
    EXPECT_EQ(logic->getBubble(7, 3), nullptr);
    EXPECT_TRUE(logic->isValidRowCol(1000, 9));
}

// ---- neighbours -----------------------------------------------------------

TEST_F(GridTest, NeighboursInFixedOrderAndClippedAtTheEdges) {
    struct Case {
        stRowCol cell;
        std::vector<stRowCol> around;
    };
    const std::vector<Case> cases = {
        {{2, 0}, {{3, 0}, {2, 1}, {1, 0}}},                        // even row, left edge
        {{1, 9}, {{0, 9}, {1, 8}, {2, 9}}},                        // odd row, right edge
        {{2, 4}, {{1, 3}, {2, 3}, {3, 3}, {3, 4}, {2, 5}, {1, 4}}},  // even row
        {{1, 4}, {{0, 4}, {1, 3}, {2, 4}, {2, 5}, {1, 5}, {0, 5}}},  // odd row
        {{0, 4}, {{0, 3}, {1, 3}, {1, 4}, {0, 5}}},                // row 0: nothing above
        {{0, 0}, {{1, 0}, {0, 1}}},
        {{2, 9}, {{1, 8}, {2, 8}, {3, 8}, {3, 9}, {1, 9}}},        // even row, right edge
        {{1, 0}, {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}},        // odd row, left edge
        {{0, 10}, {}},                                             // invalid centre
        {{-1, 3}, {}},
    };
    for (const Case& c : cases) {
        std::vector<stRowCol> out;
        logic->findAround(out, c.cell);
        EXPECT_EQ(str(out), str(c.around)) << str(c.cell);
    }
    // Appends to what the vector holds.
    std::vector<stRowCol> out{{9, 9}};
    logic->findAround(out, 0, 0);
    EXPECT_EQ(str(out), "(9,9)(1,0)(0,1)");
}

// ---- placing and snapping -------------------------------------------------

TEST_F(GridTest, AddingToAnOccupiedCellReplacesTheOccupant) {
    ItemBubble* old = place(logic, "1", 3, 2);
    engine::RefPtr<ItemBubble> watch(old);
    ItemBubble* b = place(logic, "2", 3, 2);
    EXPECT_TRUE(log.contains("addBubble null:3,2"));
    EXPECT_EQ(logic->getBubble(3, 2), b);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_FALSE(logic->bubbleList.contains(old));
    EXPECT_EQ(logic->bubbleList.size(), 1u);
    EXPECT_EQ(logic->rowCount(), 4);
    for (const auto& kv : logic->rows) EXPECT_EQ(kv.second.size(), 10u);
}

TEST_F(GridTest, RemoveFreesOnlyItsOwnCell) {
    ItemBubble* a = place(logic, "1", 0, 0);
    ItemBubble* b = place(logic, "2", 0, 1);
    engine::RefPtr<ItemBubble> keepA(a);
    // A stale row/column must not clear another bubble's cell.
    a->setColumn(1);
    logic->removeBubble(a);
    EXPECT_EQ(logic->getBubble(0, 1), b);
    EXPECT_EQ(logic->getBubble(0, 0), a);
    EXPECT_FALSE(logic->bubbleList.contains(a));
    a->setColumn(0);
    logic->removeBubble(a);
    EXPECT_EQ(logic->getBubble(0, 0), nullptr);
    logic->removeBubble(nullptr);
    EXPECT_EQ(logic->bubbleList.size(), 1u);
}

TEST_F(GridTest, SnapTakesTheCellUnderOrTheNearestEmptyNeighbour) {
    makeRows(logic, 4);
    // Occupy (2,4) and all its neighbours but (2,3) and (2,5).
    for (const stRowCol& c : {stRowCol(2, 4), stRowCol(1, 3), stRowCol(3, 3), stRowCol(3, 4), stRowCol(1, 4)}) {
        place(logic, "1", c.row, c.col);
    }
    const engine::Vec2 centre = logic->getPosByRowCol(2, 4);
    struct Case {
        engine::Vec2 pos;
        stRowCol cell;
    };
    const Case cases[] = {
        {centre, {2, 3}},                                // tie: the earlier neighbour wins
        {centre + engine::Vec2(0.5f, 0.0f), {2, 5}},     // strictly nearer to the right
        {centre - engine::Vec2(0.5f, 0.0f), {2, 3}},
        {logic->getPosByRowCol(0, 7) + engine::Vec2(5, 3), {0, 7}},  // free cell: the cell under
    };
    for (const Case& c : cases) {
        ItemBubble* b = ItemBubble::create();
        b->setPosition(c.pos);
        EXPECT_EQ(logic->adjustBubble(b), c.cell) << c.pos.x;
        EXPECT_EQ(b->getRC(), c.cell);
        EXPECT_EQ(b->getPosition(), logic->getPosByRowCol(c.cell));
        EXPECT_EQ(logic->getBubble(c.cell) == nullptr, true) << "adjustBubble stores nothing";
    }
}

TEST_F(GridTest, SnapWithNoEmptyNeighbourKeepsTheOccupiedCell) {
    for (const stRowCol& c : {stRowCol(0, 0), stRowCol(1, 0), stRowCol(0, 1)}) place(logic, "1", c.row, c.col);
    ItemBubble* b = ItemBubble::create();
    b->setInfo("2", true);
    b->setPosition(logic->getPosByRowCol(0, 0) + engine::Vec2(2, -2));
    const stRowCol cell = logic->adjustBubble(b);
    EXPECT_EQ(cell, stRowCol(0, 0));
    logic->addBubble(b, cell);
    EXPECT_EQ(logic->getBubble(0, 0), b);
    EXPECT_EQ(logic->bubbleList.size(), 3u);
}

TEST_F(GridTest, BottomIsTheFirstBubbleOfTheLastOccupiedRow) {
    EXPECT_EQ(logic->findBottom(), nullptr);
    makeRows(logic, 6);
    EXPECT_EQ(logic->findBottom(), nullptr);
    place(logic, "1", 0, 0);
    ItemBubble* b = place(logic, "1", 3, 4);
    place(logic, "1", 3, 7);
    place(logic, "1", 2, 1);
    EXPECT_EQ(logic->findBottom(), b);
}

// ---- same-colour groups ---------------------------------------------------

TEST_F(GridTest, SameColourGroupsAndTheirClearLevels) {
    // A chain of colour 1 going right along row 0 and the shot below its start.
    ItemBubble* a = place(logic, "1", 0, 0);
    ItemBubble* b = place(logic, "1", 0, 1);
    ItemBubble* c = place(logic, "1", 0, 2);
    place(logic, "2", 0, 3);
    ItemBubble* shot = place(logic, "1", 1, 0);  // odd row: touches (0,0) and (0,1)

    engine::RefVector<ItemBubble> out;
    logic->findSames(out, shot, shot->infoRef().type, 0);
    // The shot claims both touching bubbles first, then the search goes on from them.
    EXPECT_EQ(str(piecestest::PiecesTest::cellsOf(out)), "(0,0)(0,1)(1,0)(0,2)");
    EXPECT_EQ(a->getClearLv(), 1);
    EXPECT_EQ(b->getClearLv(), 1);
    EXPECT_EQ(shot->getClearLv(), 2);
    EXPECT_EQ(c->getClearLv(), 2);
}

TEST_F(GridTest, GroupSizesAroundAShot) {
    struct Case {
        const char* name;
        std::vector<std::pair<stRowCol, const char*>> board;
        stRowCol shot;
        const char* shotId;
        size_t size;
    };
    const std::vector<Case> cases = {
        {"one touching", {{{0, 4}, "3"}}, {1, 4}, "3", 2},
        {"two connected", {{{0, 4}, "3"}, {{0, 5}, "3"}}, {1, 4}, "3", 3},
        {"other colour", {{{0, 4}, "2"}, {{0, 5}, "2"}}, {1, 4}, "3", 0},
        {"no-match shot", {{{0, 4}, "n"}, {{0, 5}, "n"}}, {1, 4}, "n", 0},
        {"wildcard neighbour joins", {{{0, 4}, "c"}, {{0, 5}, "3"}}, {1, 4}, "3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogicBubble* grid = makeLogic();
        for (const auto& cell : c.board) place(grid, cell.second, cell.first.row, cell.first.col);
        ItemBubble* shot = place(grid, c.shotId, c.shot.row, c.shot.col);
        engine::RefVector<ItemBubble> out;
        grid->findSames(out, shot, shot->infoRef().type, 0);
        EXPECT_EQ(out.size(), c.size);
    }
}

TEST_F(GridTest, WildcardCompletesEachTouchingColourOnItsOwn) {
    // Wildcard at (2,4); two isolated class-12 ("2") and one class-13 ("3") neighbours.
    ItemBubble* a = place(logic, "2", 1, 3);
    ItemBubble* b = place(logic, "2", 3, 4);
    ItemBubble* c = place(logic, "3", 2, 5);
    place(logic, "n", 2, 3);  // never taken
    ItemBubble* w = place(logic, "c", 2, 4);

    engine::RefVector<ItemBubble> out;
    logic->findSames(out, w, w->infoRef().type, 0);
    EXPECT_TRUE(out.contains(a));
    EXPECT_TRUE(out.contains(b));
    EXPECT_TRUE(out.contains(w));
    EXPECT_FALSE(out.contains(c)) << "a colour below 3 is taken back out";
    EXPECT_EQ(out.size(), 3u);
    // Clear levels are written even where the colour was not kept.
    EXPECT_EQ(c->getClearLv(), 1);
    EXPECT_EQ(w->getClearLv(), 2);
}

TEST_F(GridTest, WildcardKeepsEveryColourThatReachesThree) {
    ItemBubble* w = place(logic, "c", 2, 4);
    place(logic, "2", 1, 3);
    place(logic, "2", 1, 2);  // joins through (1,3)
    place(logic, "3", 2, 5);
    place(logic, "3", 2, 6);
    place(logic, "3", 2, 7);
    place(logic, "4", 3, 3);  // a lone colour

    engine::RefVector<ItemBubble> out;
    logic->findSames(out, w, w->infoRef().type, 0);
    std::multiset<std::string> ids;
    for (ItemBubble* b : out) ids.insert(b->infoRef().idStr);
    EXPECT_EQ(ids.count("2"), 2u);
    EXPECT_EQ(ids.count("3"), 3u);
    EXPECT_EQ(ids.count("4"), 0u);
    EXPECT_EQ(ids.count("c"), 1u);
    EXPECT_EQ(out.size(), 6u);
}

// ---- bubbles no longer hanging --------------------------------------------

TEST_F(GridTest, DropsAreWhatNoLongerHangsFromTheTopRow) {
    // Rows 0 and 1 above the top row; a chain from row 2 down; an island below.
    place(logic, "1", 0, 0);
    place(logic, "1", 1, 0);
    ItemBubble* hang = place(logic, "2", 2, 1);
    ItemBubble* chain = place(logic, "3", 3, 1);
    ItemBubble* island1 = place(logic, "4", 4, 6);
    ItemBubble* island2 = place(logic, "4", 5, 6);
    ItemBubble* lone = place(logic, "5", 3, 8);

    engine::RefVector<ItemBubble> out;
    logic->findDrops(out, 2);
    ASSERT_EQ(out.size(), 3u);
    // Row then column order.
    EXPECT_EQ(out[0], lone);
    EXPECT_EQ(out[1], island1);
    EXPECT_EQ(out[2], island2);
    EXPECT_FALSE(out.contains(hang));
    EXPECT_FALSE(out.contains(chain));

    // Asked again of the same board, then once the chain's link to the top row is gone.
    engine::RefVector<ItemBubble> again;
    logic->findDrops(again, 2);
    EXPECT_EQ(again.size(), 3u);
    logic->removeBubble(hang);
    again.clear();
    logic->findDrops(again, 2);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[0], chain);
    EXPECT_EQ(again[1], lone);

    // Supported only through a row above the top row: that row does not count.
    engine::RefVector<ItemBubble> out1;
    LogicBubble* grid = makeLogic();
    place(grid, "1", 0, 4);
    ItemBubble* viaAbove = place(grid, "1", 1, 4);
    grid->findDrops(out1, 1);
    EXPECT_TRUE(out1.empty()) << "row-1 bubbles hang by definition";
    grid->findDrops(out1, 0);
    EXPECT_TRUE(out1.empty());
    place(grid, "1", 3, 0);
    grid->findDrops(out1, 1);
    ASSERT_EQ(out1.size(), 1u);
    EXPECT_EQ(out1[0]->getRC(), stRowCol(3, 0));
    EXPECT_NE(out1[0], viaAbove);

    // A top row outside the table drops nothing.
    engine::RefVector<ItemBubble> none;
    logic->findDrops(none, -1);
    logic->findDrops(none, logic->rowCount());
    EXPECT_TRUE(none.empty());
}

// ---- rings ------------------------------------------------------------------

TEST_F(GridTest, RingsAroundABubbleFollowOccupiedCells) {
    ItemBubble* centre = place(logic, "1", 2, 4);
    ItemBubble* r1 = place(logic, "2", 2, 5);
    ItemBubble* r2 = place(logic, "3", 2, 6);
    ItemBubble* r3 = place(logic, "3", 2, 7);
    ItemBubble* cutOff = place(logic, "3", 5, 0);

    engine::RefVector<ItemBubble> out;
    logic->findHitArounds(out, centre, 0, 2);
    EXPECT_EQ(r1->getHitLv(), 1);
    EXPECT_EQ(r2->getHitLv(), 2);
    EXPECT_EQ(centre->getHitLv(), 2) << "the centre joins at ring 2";
    EXPECT_TRUE(out.contains(centre));
    EXPECT_FALSE(out.contains(r3));
    EXPECT_FALSE(out.contains(cutOff));
    EXPECT_EQ(out.size(), 3u);

    engine::RefVector<ItemBubble> one;
    logic->findHitArounds(one, centre, 0, 1);
    EXPECT_EQ(one.size(), 1u);
    engine::RefVector<ItemBubble> none;
    logic->findHitArounds(none, centre, 2, 2);
    logic->findHitArounds(none, static_cast<ItemBubble*>(nullptr), 0, 3);
    EXPECT_TRUE(none.empty());
}

// The cell rings, written the plain way: every neighbour cell is searched again at
// every depth.
void naiveCellRings(const LogicBubble& grid, engine::RefVector<ItemBubble>& out, const stRowCol& cell, int level,
                    int maxLevel, std::map<const ItemBubble*, int>& levels) {
    if (level + 1 > maxLevel) return;
    std::vector<stRowCol> around;
    grid.findAround(around, cell);
    for (const stRowCol& c : around) {
        ItemBubble* b = grid.getBubble(c);
        if (b != nullptr && !out.contains(b)) {
            levels[b] = level + 1;
            out.pushBack(b);
        }
    }
    for (const stRowCol& c : around) naiveCellRings(grid, out, c, level + 1, maxLevel, levels);
}

TEST_F(GridTest, RingsAroundACellMatchThePlainSearch) {
    engine::Random::seed(42);
    for (int trial = 0; trial < 6; ++trial) {
        LogicBubble* grid = makeLogic();
        for (int r = 0; r < 9; ++r) {
            for (int c = 0; c < 10; ++c) {
                if (engine::Random::range(0, 99) < 55) place(grid, "1", r, c);
            }
        }
        const stRowCol centre(engine::Random::range(0, 8), engine::Random::range(0, 9));
        for (int range = 0; range <= 5; ++range) {
            SCOPED_TRACE("trial " + std::to_string(trial) + " range " + std::to_string(range));
            engine::RefVector<ItemBubble> expected;
            std::map<const ItemBubble*, int> levels;
            naiveCellRings(*grid, expected, centre, 0, range, levels);
            engine::RefVector<ItemBubble> got;
            grid->findHitArounds(got, centre, 0, range);
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i], expected[i]) << i;
                EXPECT_EQ(got[i]->getHitLv(), levels[got[i]]) << i;
            }
        }
    }
}

TEST_F(GridTest, CellRingsCrossEmptyCells) {
    makeRows(logic, 5);
    ItemBubble* far = place(logic, "1", 2, 6);  // two cells right of (2,4), (2,5) empty
    ItemBubble* centre = place(logic, "1", 2, 4);
    engine::RefVector<ItemBubble> out;
    logic->findHitArounds(out, stRowCol(2, 4), 0, 2);
    EXPECT_TRUE(out.contains(far));
    EXPECT_EQ(far->getHitLv(), 2);
    EXPECT_TRUE(out.contains(centre));
    EXPECT_EQ(centre->getHitLv(), 2) << "a centre that holds a bubble joins at ring 2";
}

// ---- free cells, rows -------------------------------------------------------

TEST_F(GridTest, FreeCellsNearABubble) {
    // A corner bubble without neighbours has two free cells.
    ItemBubble* corner = place(logic, "1", 0, 0);
    std::vector<stRowCol> out;
    logic->findBorns(out, corner, 5);
    EXPECT_EQ(str(out), "(1,0)(0,1)");

    // Ring by ring through occupied bubbles, stopping at n.
    LogicBubble* grid = makeLogic();
    for (const stRowCol& c : {stRowCol(0, 0), stRowCol(0, 1), stRowCol(1, 0), stRowCol(0, 2), stRowCol(1, 1)}) {
        place(grid, "1", c.row, c.col);
    }
    std::vector<stRowCol> cells;
    grid->findBorns(cells, grid->getBubble(0, 0), 3);
    // (0,0) has no free neighbour; (1,0) gives (2,0) and (2,1); (0,1) none; then (1,1)
    // gives (2,2) and n ends the search.
    EXPECT_EQ(str(cells), "(2,0)(2,1)(2,2)");

    std::vector<stRowCol> none;
    grid->findBorns(none, grid->getBubble(0, 0), 0);
    grid->findBorns(none, nullptr, 3);
    EXPECT_TRUE(none.empty());
}

TEST_F(GridTest, RestOfTheRowWithRisingClearLevels) {
    ItemBubble* l0 = place(logic, "1", 1, 0);
    ItemBubble* l2 = place(logic, "1", 1, 2);
    ItemBubble* self = place(logic, "2", 1, 4);
    ItemBubble* r5 = place(logic, "1", 1, 5);
    ItemBubble* r8 = place(logic, "1", 1, 8);
    place(logic, "1", 0, 4);  // other rows are not taken

    engine::RefVector<ItemBubble> out;
    logic->findLines(out, self, 3);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], r5);
    EXPECT_EQ(out[1], r8);
    EXPECT_EQ(out[2], l2);
    EXPECT_EQ(out[3], l0);
    EXPECT_EQ(out[4], self);
    EXPECT_EQ(r5->getClearLv(), 4);
    EXPECT_EQ(r8->getClearLv(), 5);
    EXPECT_EQ(l2->getClearLv(), 4);
    EXPECT_EQ(l0->getClearLv(), 5);
    EXPECT_EQ(self->getClearLv(), 3);

    ItemBubble* outside = ItemBubble::create();
    outside->setRow(30);
    engine::RefVector<ItemBubble> none;
    logic->findLines(none, outside, 0);
    EXPECT_TRUE(none.empty());
}

// ---- colours ---------------------------------------------------------------

TEST_F(GridTest, RandomColoursAreUniformOverTheFiveBaseColours) {
    std::map<std::string, int> counts;
    for (int i = 0; i < 5000; ++i) counts[LogicBubble::getRandBubbleID()]++;
    ASSERT_EQ(counts.size(), 5u);
    for (const auto& kv : counts) {
        EXPECT_TRUE(LogicBubble::isBaseBubble(kv.first)) << kv.first;
        EXPECT_NEAR(kv.second, 1000, 120) << kv.first;
    }
    for (const char* id : {"0", "6", "n", "", "11", "c"}) EXPECT_FALSE(LogicBubble::isBaseBubble(id)) << id;
}

TEST_F(GridTest, BoardWeightedColoursCountBubblesBelowTheLimit) {
    // Board at world y 1280: row 0 lies at about world y 1254.
    engine::RefVector<ItemBubble> below;
    for (int c = 0; c < 3; ++c) below.pushBack(place(logic, "1", 10, c));  // world y ~ 734
    below.pushBack(place(logic, "2", 10, 5));
    below.pushBack(place(logic, "4", 0, 0));   // above the limit
    below.pushBack(place(logic, "q", 10, 7));  // not a base colour

    std::map<std::string, int> counts;
    for (int i = 0; i < 4000; ++i) counts[LogicBubble::getLimitRandBubbleID(boardNode, below, 1100.0f)]++;
    EXPECT_EQ(counts.count("4"), 0u);
    EXPECT_EQ(counts.count("q"), 0u);
    EXPECT_NEAR(counts["1"], 3000, 150);
    EXPECT_NEAR(counts["2"], 1000, 150);
    EXPECT_TRUE(log.contains("choose color:"));

    // Only colour 1 below the limit: always 1.
    engine::RefVector<ItemBubble> ones;
    ones.pushBack(below[0]);
    ones.pushBack(below[4]);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(LogicBubble::getLimitRandBubbleID(boardNode, ones, 1100.0f), "1");

    // Nothing below the limit, or an empty board: uniform.
    std::set<std::string> seen;
    engine::RefVector<ItemBubble> high;
    high.pushBack(below[4]);
    for (int i = 0; i < 200; ++i) {
        seen.insert(LogicBubble::getLimitRandBubbleID(boardNode, high, 1100.0f));
        seen.insert(LogicBubble::getLimitRandBubbleID(boardNode, engine::RefVector<ItemBubble>(), 1100.0f));
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_TRUE(log.contains("rand color"));
}

// ---- flight ------------------------------------------------------------------

TEST_F(GridTest, StopOrPassThrough) {
    struct Case {
        int flyerOwn, targetHit;
        bool stop;
    };
    const Case cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}, {1, 1, false}, {0, 2, true}, {0, 3, true}};
    for (const Case& c : cases) {
        ItemBubble* flyer = ItemBubble::create();
        ItemBubble* target = ItemBubble::create();
        stBubbleInfo f = piecestest::record("f", 11, "bubble_1");
        f.own = c.flyerOwn;
        stBubbleInfo t = piecestest::record("t2", 12, "bubble_2");
        t.hit = c.targetHit;
        addRecord(f);
        addRecord(t);
        flyer->setInfo("f", true);
        target->setInfo("t2", true);
        EXPECT_EQ(logic->isShootBubbleStop(flyer, target), c.stop) << c.flyerOwn << " " << c.targetHit;
    }
}

// Board at the world origin, so that positions convert without rounding.
class CollisionTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        logic = makeLogic(engine::Vec2(0.0f, 0.0f));
        stBubbleInfo ghost = piecestest::record("g", 11, "bubble_1");
        ghost.own = 1;
        addRecord(ghost);
    }
    ItemBubble* flyerAt(const engine::Vec2& pos, float rotation, const std::string& id = "1") {
        ItemBubble* f = ItemBubble::create();
        f->setInfo(id, true);
        f->setState(kBubbleShoot);
        f->setRotation(rotation);
        f->setPosition(boardNode->convertToWorldSpace(pos));
        scene->addChild(f);
        return f;
    }
};

TEST_F(CollisionTest, StoppingContactsOnlyWithinSixtyDegreesOfTravel) {
    makeRows(logic, 4);
    ItemBubble* target = place(logic, "2", 2, 4);
    const engine::Vec2 p = logic->getPosByRowCol(2, 4) - engine::Vec2(kRadius, 0.0f);  // target straight right
    struct Case {
        float rotation;
        bool hit;
    };
    // Travel is 90 - rotation; the target lies at 0 degrees.
    const Case cases[] = {{30.0f, false}, {150.0f, false}, {31.0f, true},   {149.0f, true}, {90.0f, true},
                          {0.0f, false},  {-90.0f, false}, {390.0f, false}, {-269.0f, true}};
    for (const Case& c : cases) {
        ItemBubble* f = flyerAt(p, c.rotation);
        EXPECT_EQ(logic->getBubbleCollision(f) == target, c.hit) << c.rotation;
    }
}

TEST_F(CollisionTest, PassThroughContactsCountInAnyDirection) {
    makeRows(logic, 4);
    ItemBubble* target = place(logic, "2", 2, 4);
    const engine::Vec2 p = logic->getPosByRowCol(2, 4) - engine::Vec2(kRadius, 0.0f);
    for (float rotation : {0.0f, 30.0f, -90.0f, 180.0f}) {
        ItemBubble* f = flyerAt(p, rotation, "g");
        EXPECT_EQ(logic->getBubbleCollision(f), target) << rotation;
        // Once ignored, never again.
        f->addIgnoreHit(target);
        EXPECT_EQ(logic->getBubbleCollision(f), nullptr) << rotation;
    }
    // A target whose "hit" is 1 lets every shot pass, in any direction.
    stBubbleInfo soft = piecestest::record("s", 12, "bubble_2");
    soft.hit = 1;
    addRecord(soft);
    target->setInfo("s", true);
    EXPECT_EQ(logic->getBubbleCollision(flyerAt(p, 180.0f)), target);
}

TEST_F(CollisionTest, DistanceLimitIsInclusive) {
    makeRows(logic, 4);
    ItemBubble* target = place(logic, "2", 2, 4);
    const engine::Vec2 c = logic->getPosByRowCol(2, 4);
    // Straight below, travelling up: 1.8 r = 54.
    EXPECT_EQ(logic->getBubbleCollision(flyerAt(c - engine::Vec2(0.0f, 53.99f), 0.0f)), target);
    EXPECT_EQ(logic->getBubbleCollision(flyerAt(c - engine::Vec2(0.0f, 54.5f), 0.0f)), nullptr);
}

TEST_F(CollisionTest, ScanEndsAtABubbleFarAboveTheFlyer) {
    makeRows(logic, 4);
    const engine::Vec2 q = logic->getPosByRowCol(1, 4) + engine::Vec2(10.0f, -20.0f);
    ASSERT_EQ(logic->getRowColByPos(q), stRowCol(1, 4));
    ItemBubble* below = place(logic, "3", 2, 4);  // a neighbour of (1,4) in reach
    ItemBubble* f = flyerAt(q, 0.0f, "g");
    EXPECT_EQ(logic->getBubbleCollision(f), below);
    // The cell under the flyer now holds a bubble more than 2 r above it: the scan ends
    // there, before the neighbour in reach.
    ItemBubble* high = place(logic, "3", 1, 4);
    high->setPosition(q + engine::Vec2(0.0f, 61.0f));
    EXPECT_EQ(logic->getBubbleCollision(f), nullptr);
    high->setPosition(q + engine::Vec2(0.0f, 59.0f));
    EXPECT_EQ(logic->getBubbleCollision(f), below) << "in range of the scan but not within 1.8 r";
}

TEST_F(GridTest, GuideDotStopsAboveTheBoardOrOnABubble) {
    place(logic, "1", 1, 5);  // the last row; box x 330..390, y -107.94..-47.94
    ASSERT_EQ(logic->rowCount(), 2);
    engine::Sprite* dot = engine::Sprite::createWithFrame(engine::SpriteFrameCache::instance().get("line1.png"));
    scene->addChild(dot);  // 10 wide: a circle of radius 5
    struct Case {
        engine::Vec2 board;  // where the dot's test point lies in board space
        bool hit;
    };
    const Case cases[] = {
        {{360, 1}, true},               // above the top edge
        {{100, -0.5f}, false},          // just below the top edge, nothing there
        {{360, -80}, true},             // on the bubble
        {{360, -107.94f - 4.9f}, true}, // below its box, within the dot's radius
        {{360, -107.94f - 5.2f}, false},
        {{100, -80}, false},            // empty cell
    };
    for (const Case& c : cases) {
        // The test point is the dot's board position moved by (-r, -r).
        dot->setPosition(boardNode->convertToWorldSpace(c.board + engine::Vec2(kRadius, kRadius)));
        EXPECT_EQ(logic->isPointInBubble(dot), c.hit) << c.board.x << "," << c.board.y;
    }
    dot->setScale(2.0f);  // the radius grows with the scale
    dot->setPosition(boardNode->convertToWorldSpace(engine::Vec2(360, -107.94f - 8.0f) + engine::Vec2(kRadius, kRadius)));
    EXPECT_TRUE(logic->isPointInBubble(dot));
}

TEST_F(GridTest, FallingBubblesLeaveTheListOnceDetached) {
    ItemBubble* a = ItemBubble::create();
    ItemBubble* b = ItemBubble::create();
    ItemBubble* c = ItemBubble::create();
    boardNode->addChild(b);
    logic->fallList.pushBack(a);
    logic->fallList.pushBack(b);
    logic->fallList.pushBack(c);
    logic->checkDroping();
    ASSERT_EQ(logic->fallList.size(), 1u);
    EXPECT_EQ(logic->fallList[0], b);
}

}  // namespace
