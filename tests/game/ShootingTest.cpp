// Aiming by touch, the flight of real shots with their wall reflections, the snap into the
// grid with its bump, the ceiling, pass-through shots, the progress bar and the warning.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "MechanicsFixture.h"
#include "engine/Touch.h"
#include "engine/Widget.h"

using namespace mechtest;
using engine::Vec2;

namespace {

// Rows 0-2 full of one colour, rows 3-9 empty; 9 rows in view, so the board settles
// with row 2 well above the over line.
stLevelInfo threeRows() {
    return levelRecord({"1111111111", "1111111111", "1111111111", "0000000000", "0000000000", "0000000000",
                        "0000000000", "0000000000", "0000000000", "0000000000"},
                       9);
}

class ShootingTest : public LevelTest {
protected:
    // Where a straight shot at the angle is expected: the unfolded line from the launch
    // point, folded back between the walls, at the height where a shot meets row 2 from
    // below (its centre then lies in the band of row 3). Returns the column in row 3 and
    // how far into that column the point lies (0..1).
    int expectedColumn(float degrees, float* fraction) const {
        const float r = layer->logic->radius;
        const float width = layer->shootNode->getContentSize().width;
        const Vec2 from = launchPoint();
        const float contactY = layer->boardNode->getPositionY() + layer->logic->getPosByRowCol(2, 0).y - 1.85f * r;
        double x = from.x + (contactY - from.y) * std::tan(degrees * kPi / 180.0);
        const double span = width - 2.0 * r;
        double u = std::fmod(x - r, 2.0 * span);
        if (u < 0) u += 2.0 * span;
        if (u > span) u = 2.0 * span - u;
        x = u + r;
        const double boardX = x - layer->boardNode->getPositionX();
        const double c = (boardX - r) / (2.0 * r);  // row 3 is odd: shifted by r
        *fraction = static_cast<float>(c - std::floor(c));
        return static_cast<int>(std::floor(c));
    }
};

}  // namespace

TEST_F(ShootingTest, ShotsReflectAtTheWallsAndSnapUnderTheirContact) {
    ASSERT_NE(start(threeRows()), nullptr);
    play();
    const std::string boardColour = idAt(0, 0);
    const std::string shotColour = otherColour({boardColour});
    const float r = layer->logic->radius;
    const float width = layer->shootNode->getContentSize().width;

    struct Case {
        float degrees;
        bool reflects;
    };
    // Far enough from a cell's edge that the contact height does not matter; the last
    // four meet a side wall first.
    const Case cases[] = {{0.0f, false},   {6.0f, false},  {-10.0f, false}, {22.0f, false}, {-26.0f, false},
                          {35.0f, false},  {-32.0f, false}, {41.0f, true},   {-38.0f, true},  {58.0f, true},
                          {-54.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.degrees));
        ASSERT_LT(std::fabs(c.degrees), layer->aimLimit);
        float fraction = 0.0f;
        const int col = expectedColumn(c.degrees, &fraction);
        ASSERT_TRUE(fraction > 0.2f && fraction < 0.8f) << "the expected cell is ambiguous: " << fraction;
        ASSERT_EQ(at(3, col), nullptr);

        fire(shotColour, c.degrees);
        ASSERT_EQ(layer->logic->shootList.size(), 1u);
        ItemBubble* flyer = layer->logic->shootList.front();
        engine::RefPtr<ItemBubble> keep(flyer);
        const float aimed = flyer->getRotation();
        EXPECT_NEAR(aimed, c.degrees, 0.01f);

        // Follow the flight frame by frame.
        std::set<float> rotations;
        while (!layer->logic->shootList.empty()) {
            frames(1);
            if (flyer->getState() != kBubbleShoot) break;
            rotations.insert(flyer->getRotation());
            EXPECT_GE(flyer->getPositionX(), r - 0.01f);
            EXPECT_LE(flyer->getPositionX(), width - r + 0.01f);
        }
        for (float rot : rotations) EXPECT_TRUE(rot == aimed || rot == 360.0f - aimed) << rot;
        EXPECT_EQ(rotations.count(360.0f - aimed) == 1, c.reflects);

        // Snapped into the empty cell of row 3 under its contact, beside the bubble it touched.
        EXPECT_EQ(at(3, col), flyer) << "snapped at " << str(flyer->getRC());
        EXPECT_EQ(flyer->getState(), kBubbleFixed);
        EXPECT_EQ(flyer->getParent(), layer->boardNode);
        EXPECT_EQ(flyer->getRotation(), 0.0f);
        std::vector<stRowCol> around;
        layer->logic->findAround(around, flyer->getRC());
        EXPECT_TRUE(std::any_of(around.begin(), around.end(),
                                [&](const stRowCol& n) { return at(n.row, n.col) != nullptr && n.row == 2; }));

        // The bump ends on the cell centre (the overlapping wobble may leave a rounding).
        frames(12);
        const Vec2 centre = layer->logic->getPosByRowCol(3, col);
        EXPECT_NEAR(flyer->getPositionX(), centre.x, 1e-3f);
        EXPECT_NEAR(flyer->getPositionY(), centre.y, 1e-3f);

        // Back to the board of three rows for the next case.
        layer->logic->removeBubble(flyer);
        flyer->removeFromParent();
        framesUntil([this] { return layer->frog->getShoot(); }, 20);
    }
}

TEST_F(ShootingTest, AShotOnATrackIgnoresTheWalls) {
    ASSERT_NE(start(threeRows()), nullptr);
    play();
    stBubbleInfo tracked = Config::getBubble(otherColour({idAt(0, 0)}));
    tracked.idStr = "tracked";
    tracked.track = 1;
    Config::_bubbleConfig[tracked.idStr] = tracked;
    fire("tracked", 55.0f);
    ASSERT_EQ(layer->logic->shootList.size(), 1u);
    engine::RefPtr<ItemBubble> flyer(layer->logic->shootList.front());
    const float aimed = flyer->getRotation();
    const float wall = layer->shootNode->getContentSize().width - layer->logic->radius;
    float furthest = 0.0f;
    for (int i = 0; i < 100 && flyer->getState() == kBubbleShoot && flyer->getParent() == layer->shootNode; ++i) {
        frames(1);
        furthest = std::max(furthest, flyer->getPositionX());
        EXPECT_EQ(flyer->getRotation() == 0.0f || flyer->getRotation() == aimed, true);
    }
    EXPECT_GT(furthest, wall);
}

TEST_F(ShootingTest, TheBumpAndTheWobbleMoveAwayFromTheImpactAndReturn) {
    ASSERT_NE(start(threeRows()), nullptr);
    play();
    const std::string shotColour = otherColour({idAt(0, 0)});
    // Where the straight shot lands, and the rings around that cell.
    float fraction = 0.0f;
    const int col = expectedColumn(0.0f, &fraction);
    std::vector<ItemBubble*> ring;
    std::vector<Vec2> before;
    std::vector<stRowCol> around;
    layer->logic->findAround(around, stRowCol(3, col));
    for (const stRowCol& n : around) {
        if (ItemBubble* b = at(n.row, n.col)) {
            ring.push_back(b);
            before.push_back(b->getPosition());
        }
    }
    ASSERT_EQ(ring.size(), 2u);

    fire(shotColour, 0.0f);
    ASSERT_TRUE(land());
    ItemBubble* shot = at(3, col);
    ASSERT_NE(shot, nullptr);
    const Vec2 centre = layer->logic->getPosByRowCol(3, col);
    float furthestUp = 0.0f;
    std::vector<float> furthestAway(ring.size(), 0.0f);
    for (int i = 0; i < 12; ++i) {
        frames(1);
        furthestUp = std::max(furthestUp, shot->getPositionY() - centre.y);
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const Vec2 out = before[k] - centre;
            const Vec2 moved = ring[k]->getPosition() - before[k];
            furthestAway[k] = std::max(furthestAway[k], moved.dot(out.normalized()));
        }
    }
    // The bump goes 0.6 r along the travel direction (straight up) and back.
    EXPECT_NEAR(furthestUp, 0.6f * layer->logic->radius, 0.01f);
    EXPECT_NEAR(shot->getPositionX(), centre.x, 1e-3f);
    EXPECT_NEAR(shot->getPositionY(), centre.y, 1e-3f);
    // Ring 1 moves "bubble_hit_init_dis" − "bubble_hit_sub_dis" away from the impact and back.
    const float expected = static_cast<float>(Config::getBase("bubble_hit_init_dis") - Config::getBase("bubble_hit_sub_dis"));
    for (std::size_t k = 0; k < ring.size(); ++k) {
        EXPECT_NEAR(furthestAway[k], expected, 0.01f);
        EXPECT_NEAR(ring[k]->getPositionX(), before[k].x, 1e-3f);
        EXPECT_NEAR(ring[k]->getPositionY(), before[k].y, 1e-3f);
    }
}

TEST_F(ShootingTest, ReleaseRules) {
    ASSERT_NE(start(threeRows()), nullptr);
    play();
    auto& frog = *layer->frog;
    const int shots = layer->shotsLeft;

    // Below the over line: nothing fires, the guide goes, the aim stays.
    runner().touchBegan(Vec2(400.0f, 300.0f));
    EXPECT_TRUE(frog.getShowFZ());
    const float aimed = frog.getFrogRotate();
    EXPECT_GT(aimed, 0.0f);
    runner().touchEnded(Vec2(400.0f, 300.0f));
    EXPECT_TRUE(layer->logic->shootList.empty());
    EXPECT_EQ(layer->shotsLeft, shots);
    EXPECT_FALSE(frog.getShowFZ());
    EXPECT_EQ(frog.getFrogRotate(), aimed);

    // Dragged outside the aim limit: the last allowed angle stays and the release fires at it.
    runner().touchBegan(aimPoint(30.0f));
    EXPECT_NEAR(frog.getFrogRotate(), 30.0f, 0.01f);
    const Vec2 outside(2000.0f, 500.0f);
    ASSERT_GT(90.0f - Config::angle(launchPoint(), outside), layer->aimLimit);
    runner().touchMoved(outside);
    EXPECT_NEAR(frog.getFrogRotate(), 30.0f, 0.01f);
    runner().touchEnded(outside);
    ASSERT_EQ(layer->logic->shootList.size(), 1u);
    EXPECT_NEAR(layer->logic->shootList.front()->getRotation(), 30.0f, 0.01f);
    EXPECT_EQ(layer->shotsLeft, shots - 1);

    // A second release within the launcher's cooldown does nothing.
    frames(1);
    ASSERT_FALSE(frog.getShoot());
    runner().touchBegan(aimPoint(0.0f));
    runner().touchEnded(aimPoint(0.0f));
    EXPECT_LE(layer->logic->shootList.size(), 1u);
    EXPECT_EQ(layer->shotsLeft, shots - 1);

    // A cancelled touch fires nothing.
    ASSERT_TRUE(land());
    framesUntil([this] { return layer->frog->getShoot(); }, 20);
    runner().touchBegan(aimPoint(0.0f));
    runner().touchCancelled(aimPoint(0.0f));
    EXPECT_TRUE(layer->logic->shootList.empty());
    EXPECT_FALSE(frog.getShowFZ());
}

TEST_F(ShootingTest, ASideShotWithoutBubblesSticksToTheCeiling) {
    // Only the two corner cells of row 0 hold bubbles: a straight shot meets nothing.
    ASSERT_NE(start(levelRecord({"1000000001", "0000000000", "0000000000", "0000000000", "0000000000",
                                 "0000000000", "0000000000", "0000000000", "0000000000", "0000000000"},
                                9)),
              nullptr);
    play();
    const Vec2 onBoard = layer->boardNode->convertToNodeSpace(launchPoint());
    const int col = static_cast<int>(onBoard.x / (2.0f * layer->logic->radius));
    ASSERT_EQ(at(0, col), nullptr);
    fire(otherColour({idAt(0, 0)}), 0.0f);
    ASSERT_TRUE(land());
    ItemBubble* shot = at(0, col);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getState(), kBubbleFixed);
}

TEST_F(ShootingTest, APassThroughShotDrillsThroughAndLeavesTheTop) {
    ASSERT_NE(start(threeRows()), nullptr);
    play();
    const std::size_t placed = layer->logic->bubbleList.size();
    fire("q", 0.0f);
    ASSERT_EQ(layer->logic->shootList.size(), 1u);
    engine::RefPtr<ItemBubble> energy(layer->logic->shootList.front());
    const float pathX = layer->boardNode->convertToNodeSpace(launchPoint()).x;
    ASSERT_TRUE(land());
    frames(10);

    // It never sticks: it flew on and was removed above the play area.
    EXPECT_EQ(energy->getParent(), nullptr);
    EXPECT_FALSE(layer->logic->bubbleList.contains(energy.get()));
    // Every bubble it passed through burst (its function clears the touched bubble), one
    // per row at least, all of them along its path.
    std::size_t burst = 0;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < layer->logic->columns; ++c) burst += at(row, c) == nullptr ? 1 : 0;
    }
    EXPECT_GE(burst, 3u);
    EXPECT_EQ(layer->logic->bubbleList.size() + burst, placed);
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < layer->logic->columns; ++c) {
            if (at(row, c) != nullptr) continue;
            EXPECT_LE(std::fabs(layer->logic->getPosByRowCol(row, c).x - pathX), 1.8f * layer->logic->radius)
                << str(stRowCol(row, c));
        }
    }
}

TEST_F(ShootingTest, ProgressBarAndWarning) {
    ASSERT_NE(start(threeRows()), nullptr);
    play();
    auto* bar = dynamic_cast<engine::LoadingBar*>(layer->findUi("pro_bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), (1.0f - static_cast<float>(layer->topRow) / 10.0f) * 100.0f);

    // The lowest bubble far above the over line: no warning.
    engine::Node* overLine = layer->findUi("over_line");
    ASSERT_NE(overLine, nullptr);
    EXPECT_FALSE(layer->warned);
    EXPECT_EQ(overLine->getColor(), engine::Color3B::white());

    // A hanging column down to row 6 brings the lowest bubble within "warning_lines"
    // bubble heights of the over line.
    const std::string colour = otherColour({idAt(0, 0)});
    std::vector<ItemBubble*> column = {place(colour, 3, 4), place(colour, 4, 4), place(colour, 5, 4), place(colour, 6, 4)};
    frames(1);
    ItemBubble* lowest = column.back();
    const float gap = lowest->getParent()->convertToWorldSpace(lowest->getPosition()).y - lowest->getContentSize().height / 2.0f -
                      overLine->getParent()->convertToWorldSpace(overLine->getPosition()).y;
    ASSERT_GT(gap, 0.0f);
    ASSERT_LT(gap, lowest->getContentSize().height * static_cast<float>(Config::getBase("warning_lines")));
    EXPECT_TRUE(layer->warned);
    EXPECT_EQ(overLine->getColor(), engine::Color3B(255, 0, 0));
    ASSERT_NE(layer->warningEffect, nullptr);
    EXPECT_TRUE(layer->warningEffect->isVisible());

    // Gone again: the warning is off.
    for (ItemBubble* b : column) {
        layer->logic->removeBubble(b);
        b->removeFromParent();
    }
    frames(1);
    EXPECT_FALSE(layer->warned);
    EXPECT_EQ(overLine->getColor(), engine::Color3B::white());
    EXPECT_FALSE(layer->warningEffect->isVisible());
}

TEST_F(ShootingTest, AnEmptyGridShowsTheProgressBarFull) {
    stLevelInfo empty = levelRecord({}, 9);
    ASSERT_NE(start(empty), nullptr);
    ASSERT_TRUE(framesUntil([this] { return layer->gameState == kStateReady; }, 800));
    runner().touchBegan(Vec2(360.0f, 1000.0f));
    runner().touchCancelled(Vec2(360.0f, 1000.0f));
    frames(1);
    auto* bar = dynamic_cast<engine::LoadingBar*>(layer->findUi("pro_bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(layer->logic->rowCount(), 0);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
}

TEST_F(ShootingTest, TheTimedMatchInsertsRowsWhileTheTopRowIsRowZero) {
    engine::Scene* scene = NewGameLayer::createScene(Config::getChaptersID(1), 4, kGameTime);
    ASSERT_NE(scene, nullptr);
    runner().run(scene);
    for (engine::Node* child : scene->getChildren()) {
        if (auto* l = dynamic_cast<NewGameLayer*>(child)) layer = l;
    }
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(framesUntil([this] { return layer->gameState == kStateReady; }, 800));
    runner().touchBegan(Vec2(360.0f, 1000.0f));
    runner().touchCancelled(Vec2(360.0f, 1000.0f));
    ASSERT_EQ(layer->gameState, kStatePlay);
    frames(1);

    // Bring the board's top edge down into view: the top row is row 0 again.
    const int rows = layer->logic->rowCount();
    layer->boardNode->setPositionY(runner().getWinSize().height - 1.0f);
    frames(1);
    EXPECT_EQ(layer->logic->rowCount(), rows + 2);
    EXPECT_GT(layer->topRow, 0);

    // With the clock within 0.01 s of zero nothing is inserted.
    const int now = layer->logic->rowCount();
    layer->timeModeLeft = 0.005f;
    layer->boardNode->setPositionY(runner().getWinSize().height - 1.0f);
    frames(1);
    EXPECT_EQ(layer->logic->rowCount(), now);
}
