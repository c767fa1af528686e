// The starting state of a level: the result fields on the profile, the limits, the board
// of bubbles, the launcher's queue and the goal display; for the timed match its record,
// colours and first rows. Also the bubble factory and the timed match's row insertion.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "config/Config.h"
#include "engine/Assert.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "game/ItemBubble.h"
#include "game/ItemFrog.h"
#include "game/LogicBubble.h"
#include "game/NewGameLayer.h"
#include "game/PlayEffects.h"
#include "game/PlayField.h"
#include "model/User.h"

using engine::Node;
using engine::Vec2;

namespace {

// Builds the opening state of a level and keeps supplying bubbles while it runs. initView resets
// progress and profile, then branches on gameType: a timed match draws its colours and deals
// random rows, a story level copies its layout from levelInfo. Both paths make bubbles through
// createBubble, whose caller must still add them to boardNode, the grid and the lists. The grid in
// logic->rows, logic->bubbleList and the launcher's limit ids have to agree, because checkLimit
// retires a colour by searching the lists.
constexpr const char* kTag = "NewGameLayer";

}  // namespace

// The order matters: resetProfileResult fetches user, which showItemCounts and startTimedMatch
// read. The shared resets run before the branch because each kind of level then overwrites some of
// their values.
void NewGameLayer::initView() {
    resetLevelProgress();
    resetProfileResult();
    readPowerCapacity();
    showItemCounts();
    measureAimLimit();
    if (gameType == kGameTime) {
        startTimedMatch();
    } else {
        startStoryLevel();
    }
    fillEfNodeVec();
    for (int i = 0; i < 5; ++i) jarCounts[i] = 0;
}

// ---- set-up steps shared by both kinds of level -----------------------------------------

void NewGameLayer::resetLevelProgress() {
    // A default for both kinds of level: startTimedMatch replaces it with timeInfo.line,
    // startStoryLevel with levelInfo.initLines.
    visibleLines = Config::getBase("limit_lines");
    fastSpeed = static_cast<float>(Config::getBase("speed_back_down_fast"));
    // This counter belongs to Config, not to the layer, so the catches of the previous level would
    // carry over without the reset; catchInJar adds one per caught bubble.
    Config::_drop_num = 0;
    bottomBubble = nullptr;
    levelDone = false;
    touching = false;
    paused = false;
    topRow = 0;
    bonusStep = 0;
    goalKeyReady = true;
}

void NewGameLayer::resetProfileResult() {
    user = Config::getUser();
    ENGINE_ASSERT(user != nullptr, "the profile exists while a level is played");
    user->setStar(0);
    user->setCurScore(0);
    user->setWin(1);
    user->setCurStage(levelInfo.id);
    user->setCurChapters(chapterInfo.id);
    user->setCurRevive(0);
}

void NewGameLayer::readPowerCapacity() {
    // An absent skill record counts as 0 (looked up, never added).
    const int skill1 = engine::Settings::instance().getInt("Skill1", 0);
    const stRoleInfo* capacity = Config::getEnhance(0, skill1);
    // A missing record and a stored 0 both end as a powerMax of 0, which gainPower handles without
    // dividing by it.
    powerMax = capacity != nullptr ? capacity->activeValue : 0;
    if (powerMax <= 0) engine::logError(kTag, "no power capacity for skill level %d: the power bar shows full", skill1);
}

void NewGameLayer::showItemCounts() {
    playfx::setText(findUi("skill_frame_1/count"), std::to_string(user->getItemNum("light")));
    playfx::setText(findUi("skill_frame_2/count"), std::to_string(user->getItemNum("colour")));
    playfx::setText(findUi("skill_frame_3/count"), std::to_string(user->getItemNum("energy")));
}

void NewGameLayer::measureAimLimit() {
    // Measured from the launch point against the over line.
    Node* overLine = findUi("over_line");
    Node* launch = frog->getCurBubbleBack();
    // With either node missing, aimLimit keeps the value it already had.
    if (overLine == nullptr || launch == nullptr) return;
    Vec2 p = overLine->getPosition() - launch->getPosition();
    Vec2 q(0.0f, overLine->getPosition().y);
    aimLimit = std::fabs(90.0f - Config::angle(p, q));
}

// ---- the timed match ---------------------------------------------------------------------

void NewGameLayer::startTimedMatch() {
    playfx::setShown(findUi("time_back"), true);
    playfx::setShown(findUi("top"), false);
    playfx::setShown(findUi("bubbles/top_line"), false);

    // The record is loaded first because the steps below read it, pickTimedColours included. The
    // colours in turn must exist before addTimeBubbles, which deals nothing while timeColours is
    // empty.
    timeInfo = Config::getTime(user->getTimeID());
    descentSpeed = 0.0f;
    timeModeLeft = timeInfo.time;
    visibleLines = timeInfo.line;
    dropStyle = timeInfo.drop;
    pickTimedColours();

    playfx::setText(findUi("time_back/time_target_score"),
                    std::to_string(engine::Settings::instance().getInt("TimeHighestScore", 0)));
    // Half the visible lines, rounded up, plus one; addTimeBubbles doubles the number. Nine
    // visible lines give 5 + 1 = 6, so 12 rows are dealt.
    addTimeBubbles(static_cast<int>(std::ceil(visibleLines / 2.0)) + 1);
    frog->initBubble(timeColours);
    playfx::setText(findUi("time_back/time_score"), std::to_string(user->getCurScore()));
    playfx::setText(findUi("time_back/time_time"), std::to_string(static_cast<int>(timeModeLeft)));
}

void NewGameLayer::pickTimedColours() {
    // Only five colours exist: more could never be drawn, none leaves no colour to deal.
    int colours = timeInfo.bubble;
    if (colours < 1 || colours > 5) {
        int clamped = std::clamp(colours, 1, 5);
        engine::logError(kTag, "timed match %d asks for %d colours: playing with %d", timeInfo.id, colours, clamped);
        colours = clamped;
    }
    timeColours.clear();
    // Draws with repetition and keeps an id the first time it comes up, so the loop ends once
    // enough different ids have appeared. Asking for more ids than exist would keep it running
    // forever, which the clamp above prevents.
    while (static_cast<int>(timeColours.size()) < colours) {
        std::string id = LogicBubble::getRandBubbleID();
        if (std::find(timeColours.begin(), timeColours.end(), id) == timeColours.end()) {
            timeColours.push_back(id);
            frog->addLimitID(id);
        }
    }
}

// ---- a story level ---------------------------------------------------------------------

namespace {

// A fresh permutation of the five colours for every play.
std::map<std::string, std::string> shuffledColours() {
    std::map<std::string, std::string> colour;
    for (int i = 1; i <= 5; ++i) colour[std::to_string(i)] = std::to_string(i);
    // Starting from the identity, each step swaps two values, which keeps the mapping one to one:
    // no two colours can merge into one. A draw with a equal to b changes nothing.
    for (int i = 0; i < 100; ++i) {
        std::string a = std::to_string(engine::Random::next() % 5 + 1);
        std::string b = std::to_string(engine::Random::next() % 5 + 1);
        std::swap(colour[a], colour[b]);
    }
    return colour;
}

// Other ids than the five colours stay as they are.
std::string permuted(const std::map<std::string, std::string>& colours, const std::string& id) {
    // If the map sends "1" to "3", each "1" of the level data becomes "3", so cells that shared a
    // colour in the data still share one on the board.
    auto it = colours.find(id);
    return it == colours.end() ? id : it->second;
}

}  // namespace

void NewGameLayer::startStoryLevel() {
    // Overrides the true from resetLevelProgress: a level of win type 1 starts with this flag off.
    goalKeyReady = levelInfo.winType != 1;
    visibleLines = levelInfo.initLines;
    descentSpeed = static_cast<float>(Config::getBase("speed_back_down")) * levelInfo.downSpeedRatio;

    // One map serves both the board and the queue. With separate shuffles, the waiting balls would
    // no longer match the layout they were listed with.
    const std::map<std::string, std::string> colours = shuffledColours();
    placeStoryBoard(colours);
    std::vector<std::string> queue;
    for (const std::string& id : levelInfo.waitBalls) queue.push_back(permuted(colours, id));
    frog->initBubble(queue);

    placeStarMarkers();
    showKeyGoal();
    showCollectionGoal();
    // Runs after placeStoryBoard, because plantFlowers picks from logic->rows, and before
    // showLimitValue, so the raised limits are set by the time the text is written.
    applyLimitItems();
    showLimitValue();
    if (auto* back = dynamic_cast<engine::Sprite*>(findUi("back"))) {
        back->setTextureFile("gres/pic/" + chapterInfo.bgStr);
    }
    dropStyle = chapterInfo.drop;
}

void NewGameLayer::placeStoryBoard(const std::map<std::string, std::string>& colours) {
    // Board rows up to the highest row of the level: a row the file skips is an empty
    // row, and every row has exactly the grid's column count.
    logic->rows.clear();
    // The map is ordered by row number, so its last key is the highest row. With rows 0 and 3 in
    // the data the loop makes rows 0 to 3, with 1 and 2 full of nullptr; with no rows, -1 keeps
    // the loop from running.
    const int lastRow = levelInfo.balls.empty() ? -1 : levelInfo.balls.rbegin()->first;
    for (int i = 0; i <= lastRow; ++i) {
        std::vector<ItemBubble*>& row = logic->rows[i];
        row.assign(static_cast<std::size_t>(logic->columns), nullptr);
        auto cells = levelInfo.balls.find(i);
        if (cells == levelInfo.balls.end()) continue;
        const std::vector<std::string>& ids = cells->second;
        if (static_cast<int>(ids.size()) > logic->columns) {
            engine::logWarn(kTag, "level %d row %d has %zu cells: cut to %d", levelInfo.id, i, ids.size(),
                            logic->columns);
        }
        // On a grid of 11 columns, a row of 13 cells is cut to 11, while a row of 8 leaves its
        // last three slots as the nullptr from assign.
        const int count = std::min(static_cast<int>(ids.size()), logic->columns);
        for (int j = 0; j < count; ++j) {
            const std::string& cell = ids[static_cast<std::size_t>(j)];
            // A hole keeps its nullptr, and j still advances, so the cells after it stay in their
            // own columns.
            if (cell.empty() || cell == "0") continue;
            std::string id = permuted(colours, cell);
            ItemBubble* bubble = createBubble(id, i, j);
            if (bubble == nullptr) continue;
            boardNode->addChild(bubble);
            // The launcher gets the shuffled id, the one the bubble carries; checkLimit later
            // compares against that same id.
            frog->addLimitID(id);
            row[static_cast<std::size_t>(j)] = bubble;
            logic->bubbleList.pushBack(bubble);
        }
    }
    if (!levelInfo.balls.empty() && levelInfo.balls.begin()->first < 0) {
        engine::logWarn(kTag, "level %d has rows with negative numbers: skipped", levelInfo.id);
    }
}

void NewGameLayer::placeStarMarkers() {
    // Star markers along the bar, at their thresholds.
    Node* starBar = findUi("top/star_bar");
    Node* star0 = findUi("top/star_0");
    Node* star1 = findUi("top/star_1");
    Node* star2 = findUi("top/star_2");
    const std::vector<int>& stars = levelInfo.starScore;
    // The third score is the divisor below, so it has to be above 0.
    if (stars.size() != 3 || stars[2] <= 0) {
        engine::logError(kTag, "level %d needs three star scores, the third above 0: no star markers", levelInfo.id);
        return;
    }
    if (starBar == nullptr || star0 == nullptr || star1 == nullptr || star2 == nullptr) return;
    const int w = static_cast<int>(starBar->getContentSize().width);
    const float x2 = star2->getPositionX();
    // x2 - w stands for the bar's left end, and the score's share of the third threshold is added
    // to it. With w 200, x2 500 and scores 100, 300, 600, star1 lands at 300 + 100 = 400 and star0
    // at 300 + 33 = 333, the division dropping the fraction.
    star1->setPositionX(x2 - static_cast<float>(w) + static_cast<float>((stars[1] * w) / stars[2]));
    star0->setPositionX(x2 - static_cast<float>(w) + static_cast<float>((stars[0] * w) / stars[2]));
}

void NewGameLayer::showKeyGoal() {
    // The goal picture of a level of win type 0 is its boss's.
    if (levelInfo.winType != 0) return;
    Node* key = findUi("top/key_target/key");
    if (key == nullptr) return;
    key->setScale(0.3f);
    if (auto* sprite = dynamic_cast<engine::Sprite*>(key)) {
        if (engine::SpriteFrame* frame = Config::safeSpriteFrame(levelInfo.boss.pic + ".png")) sprite->setFrame(frame);
    }
}

void NewGameLayer::showCollectionGoal() {
    if (levelInfo.collection.empty()) return;
    playfx::setShown(findUi("top/key_target"), false);
    playfx::setShown(findUi("top/collect_back"), true);
    int sum = 0;
    for (const stCollectInfo& goal : levelInfo.collection) {
        collectedCounts[goal.bubble.idStr] = 0;
        collectTargets[goal.bubble.idStr] = goal.count;
        // Goals of 10 and 15 show as "0/25"; the saturating sum holds at its bound instead of
        // overflowing.
        sum = Config::addSaturated(sum, goal.count);
    }
    playfx::setShown(findUi("top/collect_back/collect_item"), true);
    Node* collectNum = findUi("top/collect_back/collect_num");
    playfx::setShown(collectNum, true);
    playfx::setText(collectNum, "0/" + std::to_string(sum));
    playfx::setShown(findUi("top/icon_img"), false);
    playfx::setShown(findUi("top/coin_num"), false);
}

void NewGameLayer::applyLimitItems() {
    // The level's limits, raised by the chosen start items; the flower plants lightning.
    shotsLeft = levelInfo.shootNum;
    timeLeft = levelInfo.time;
    for (const stItemInfo& item : Config::_checkItem) {
        if (item.idStr == "upball") {
            shotsLeft = Config::addSaturated(shotsLeft, item.value);
        } else if (item.idStr == "uptime") {
            timeLeft += static_cast<float>(item.value);
        } else if (item.idStr == "flower") {
            plantFlowers();
        }
    }
}

void NewGameLayer::plantFlowers() {
    // Two colour bubbles of the top ten rows become lightning bubbles.
    for (int pick = 0; pick < 2; ++pick) {
        // Collected afresh for each pick, so the bubble just turned into "t" is not a candidate
        // the second time. With a single colour bubble in range, one is planted and the second
        // pass returns.
        std::vector<ItemBubble*> candidates;
        for (int r = 0; r <= 9; ++r) {
            auto row = logic->rows.find(r);
            if (row == logic->rows.end()) continue;
            for (ItemBubble* b : row->second) {
                if (b != nullptr && LogicBubble::isBaseBubble(b->infoRef().idStr)) candidates.push_back(b);
            }
        }
        if (candidates.empty()) {
            engine::logInfo(kTag, "flower: no colour bubble in the top ten rows");
            return;
        }
        int index = engine::Random::range(0, static_cast<int>(candidates.size()) - 1);
        candidates[static_cast<std::size_t>(index)]->setInfo("t", true);
    }
}

void NewGameLayer::showLimitValue() {
    // Whether the panel appears depends on the level's own limits, not on shotsLeft or timeLeft as
    // raised by the start items.
    if (levelInfo.time > 0.0f || levelInfo.shootNum > 0) playfx::setShown(findUi("bottom/value_back"), true);
    showLimitText();
}

// Returns a bubble with its info, cell, position and fixed state set, but with no parent and no
// place in logic. Returns nullptr if creation fails, so callers check before using it.
ItemBubble* NewGameLayer::createBubble(const std::string& id, int row, int col) {
    ItemBubble* bubble = ItemBubble::create();
    if (bubble == nullptr) return nullptr;
    bubble->setInfo(id, true);
    bubble->setRow(row);
    bubble->setColumn(col);
    bubble->setPosition(logic->getPosByRowCol(row, col));
    bubble->setState(kBubbleFixed);

    if (id == "b") {
        // The boss goes in at the front and each "l" at the back, so the boss is first in
        // bossBubbles whatever order the cells are read in.
        bossBubbles.insert(0, bubble);
        bubble->setBossInfo(levelInfo.boss);
        auto& centre = engine::NotificationCenter::instance();
        centre.addObserver(this, "E_BOSS_BORN", [this](engine::Ref* o) { onBossBorn(o); }, bubble);
        centre.addObserver(this, "E_BOSS_OVER", [this](engine::Ref* o) { onBossOver(o); }, bubble);
    } else if (id == "l") {
        bossBubbles.pushBack(bubble);
    } else if (LogicBubble::isCollectionBubble(id)) {
        bubble->changeItemSpriteFrameName();
    }
    return bubble;
}

ItemBubble* NewGameLayer::createBubble(const std::string& id, const stRowCol& cell) {
    return createBubble(id, cell.row, cell.col);
}

// Call this after the bubble has left the lists; while it is still listed, its own id counts as
// present. A timed match returns at once and so keeps its drawn colours for the whole match.
void NewGameLayer::checkLimit(const std::string& id) {
    if (gameType == kGameTime) return;
    auto holds = [&id](const engine::RefVector<ItemBubble>& list) {
        for (ItemBubble* b : list) {
            if (b->infoRef().idStr == id) return true;
        }
        return false;
    };
    if (!holds(logic->bubbleList) && !holds(logic->shootList)) frog->clearLimitID(id);
}

void NewGameLayer::addTimeBubbles(int n) {
    // Without colours, the random range below would run from 0 to -1.
    if (n <= 0 || timeColours.empty()) return;
    // Doubling makes the shift even, so an old row keeps its odd or even place: with n = 2, old
    // row 3 becomes row 7.
    const int m = 2 * n;
    const std::size_t columns = static_cast<std::size_t>(std::max(logic->columns, 0));

    // The new rows 0 .. m-1, built from the bottom one up.
    std::map<int, std::vector<ItemBubble*>> rows;
    std::vector<ItemBubble*> added;
    for (int r = m - 1; r >= 0; --r) {
        std::vector<ItemBubble*>& row = rows[r];
        row.assign(columns, nullptr);
        for (std::size_t c = 0; c < columns; ++c) {
            int pick = engine::Random::range(0, static_cast<int>(timeColours.size()) - 1);
            ItemBubble* bubble = createBubble(timeColours[static_cast<std::size_t>(pick)], r, static_cast<int>(c));
            if (bubble == nullptr) continue;
            row[c] = bubble;
            added.push_back(bubble);
            logic->bubbleList.pushBack(bubble);
        }
    }

    // The old rows down to the lowest bubble move down by m; the empty rows below go.
    bottomBubble = logic->findBottom();
    // Without a bottom bubble, k is 0 and no old row is carried over.
    const int k = bottomBubble != nullptr ? bottomBubble->getRow() + 1 : 0;
    for (int r = 0; r < k; ++r) {
        auto old = logic->rows.find(r);
        std::vector<ItemBubble*> row = old != logic->rows.end() ? old->second : std::vector<ItemBubble*>();
        row.resize(columns, nullptr);
        for (ItemBubble* b : row) {
            // The stored row number has to move along with the map key, since other code finds a
            // bubble's cell through getRow.
            if (b != nullptr) b->setRow(b->getRow() + m);
        }
        rows[r + m] = row;
    }

    // Shift the board's content down and the board up by as much: nothing moves on screen.
    const float d = static_cast<float>(m) * logic->rowHeight;
    for (Node* child : boardNode->getChildren()) {
        if (isFixedBoardChild(child)) continue;
        child->setPositionY(child->getPositionY() - d);
    }
    for (Node* child : efNode->getChildren()) child->setPositionY(child->getPositionY() - d);
    boardNode->setPositionY(boardNode->getPositionY() + d);

    // The new bubbles join the board and the grid takes the new rows.
    for (ItemBubble* bubble : added) boardNode->addChild(bubble);
    logic->rows = std::move(rows);
}
