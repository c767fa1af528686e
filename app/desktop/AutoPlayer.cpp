#include "AutoPlayer.h"

#include <cmath>
#include <set>

#include "config/Config.h"
#include "engine/Clock.h"
#include "engine/NotificationCenter.h"
#include "engine/SceneRunner.h"
#include "game/Flight.h"
#include "game/ItemBubble.h"
#include "game/ItemFrog.h"
#include "game/LogicBubble.h"
#include "game/NewGameLayer.h"
#include "model/User.h"
#include "scene/BoxNewbie.h"
#include "store/BoxBuyItem.h"

using engine::Node;
using engine::Vec2;

namespace {

// Length of one step of the simulated flight, in points.
constexpr float kStep = 4.0f;
// The finger lifts at this height, well above the over line and below the top bar.
constexpr float kTouchY = 1000.0f;

// The heading's direction of travel in degrees counter-clockwise from +x, in (-180, 180].
float travelDegrees(const flight::Heading& heading) {
    return static_cast<float>(engine::radiansToDegrees(std::atan2(heading.direction.y, heading.direction.x)));
}

Vec2 worldOf(Node* node) {
    Node* parent = node->getParent();
    return parent != nullptr ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

}  // namespace

AutoPlayer::AutoPlayer(NewGameLayer* layer, std::FILE* out)
    : layer_(layer), keep_(layer), print_(out, false), events_(out, false) {}

AutoPlayer::~AutoPlayer() = default;


AutoPlayer::Result AutoPlayer::play(long maxFrames, double frameTime) {
    while (frame_ < maxFrames && step(frameTime)) {
    }
    return finish();
}

bool AutoPlayer::step(double frameTime) {
    frameTime_ = frameTime;
    const NewGameLayer::DialogRecord& dialogs = layer_->dialogs;
    if (dialogs.winCount > 0 || dialogs.failCount > 0) return false;
    ++frame_;
    if (dialogs.reviveCount > 0 && !declined_) {
        if (!reviveHandler_) {
            // The revive offer: decline it, as the dialog's exit would.
            declined_ = true;
            engine::NotificationCenter::instance().post("CancelRevive");
            return true;
        }
        declined_ = reviveHandler_();
        if (declined_) return true;
    }
    beforeFrame();
    auto inPlay = [this] {
        return layer_->gameState == kStatePlay || (layer_->gameState == kStateReady && layer_->gameType == kGameTime);
    };
    // The frame that ends the play (its last second) is still a frame of play.
    const bool wasInPlay = inPlay();
    engine::SceneRunner::instance().step(frameTime);
    if (wasInPlay || inPlay()) ++playFrames_;
    return true;
}

AutoPlayer::Result AutoPlayer::finish() {
    Result result;
    if (waiting_) reportShot();
    User* user = layer_->user;
    result.finished = layer_->dialogs.winCount > 0 || layer_->dialogs.failCount > 0;
    result.win = user != nullptr ? user->getWin() : 0;
    result.score = user != nullptr ? user->getCurScore() : 0;
    result.stars = user != nullptr ? user->getStar() : 0;
    result.shots = shotCount_;
    result.seconds = static_cast<double>(playFrames_) * frameTime_;
    result.frames = frame_;
    result.dialog = layer_->dialogs.winCount > 0 ? "win" : (layer_->dialogs.failCount > 0 ? "fail" : "");
    if (result.finished) {
        print_("result: win %d, score %d, stars %d, shots %d, seconds %.2f, %s dialog", result.win, result.score,
              result.stars, result.shots, result.seconds, result.dialog.c_str());
    } else {
        print_("stopped after %ld frames without a result (state %d): win %d, score %d, stars %d, shots %d, "
              "seconds %.2f",
              frame_, static_cast<int>(layer_->gameState), result.win, result.score, result.stars, result.shots,
              result.seconds);
    }
    return result;
}

bool AutoPlayer::settled() const {
    LogicBubble* logic = layer_->logic;
    return logic->shootList.empty() && logic->clearList.empty() && logic->dropList.empty() &&
           !layer_->dropCheckPending;
}

void AutoPlayer::beforeFrame() {
    const eGameState state = layer_->gameState;
    const bool playing = state == kStatePlay || state == kStateReady;
    settledFrames_ = settled() ? settledFrames_ + 1 : 0;

    if (waiting_) {
        // The shot is done once it left the flight and the board is quiet again, or the
        // level moved on.
        const bool flying = flyer_ && layer_->logic->shootList.contains(flyer_.get());
        if ((!flying && settledFrames_ >= 2 && !bursting()) || !playing) reportShot();
        return;
    }
    followNewShot();
    if (waiting_ || !autoFire_) return;
    if (closePurchase()) return;
    if (followTutorial()) return;
    if (!playing || layer_->paused || !layer_->isTouchEnabled()) return;
    if (settledFrames_ < 2 || !layer_->frog->getShoot() || layer_->frog->getCurBubble() == nullptr) return;
    if (usePowerWhenFull()) return;
    fire();
}

void AutoPlayer::followNewShot() {
    LogicBubble* logic = layer_->logic;
    if (waiting_ || logic->shootList.empty()) return;
    ItemBubble* newest = logic->shootList.back();
    if (newest == lastFollowed_.get()) return;
    // Fired by a touch since the last frame: it has not moved yet.
    flyer_ = newest;
    lastFollowed_ = newest;
    before_ = logic->bubbleList;
    lastAngle_ = newest->getRotation();
    scoreBefore_ = layer_->user->getCurScore();
    waiting_ = true;
    ++shotCount_;
}

bool AutoPlayer::bursting() const {
    auto inBurst = [](ItemBubble* b) { return b != nullptr && b->getState() == kBubbleClear && b->getParent() != nullptr; };
    if (inBurst(flyer_.get())) return true;
    for (ItemBubble* b : before_) {
        if (inBurst(b)) return true;
    }
    return false;
}

void AutoPlayer::fire() {
    stRowCol cell;
    const float angle = chooseAngle(&cell);
    Node* ready = layer_->frog->getCurBubbleBack();
    const Vec2 origin = worldOf(ready);
    const float a = static_cast<float>(engine::degreesToRadians(angle));
    const float reach = (kTouchY - origin.y) / std::cos(a);
    const Vec2 point(origin.x + reach * std::sin(a), origin.y + reach * std::cos(a));

    LogicBubble* logic = layer_->logic;
    const std::size_t flying = logic->shootList.size();
    engine::RefVector<ItemBubble> before = logic->bubbleList;
    scoreBefore_ = layer_->user->getCurScore();
    auto& runner = engine::SceneRunner::instance();
    runner.touchBegan(point);
    runner.touchMoved(point);
    runner.touchEnded(point);
    if (logic->shootList.size() <= flying) return;  // refused: try again next frame

    flyer_ = logic->shootList.back();
    lastFollowed_ = flyer_;
    before_ = before;
    lastAngle_ = layer_->frog->getFrogRotate();
    waiting_ = true;
    ++shotCount_;
}

void AutoPlayer::reportShot() {
    waiting_ = false;
    ShotLine line;
    line.number = shotCount_;
    line.angle = lastAngle_;
    ItemBubble* flyer = flyer_.get();
    if (flyer != nullptr && flyer->getState() >= kBubbleFixed) {
        line.snapped = true;
        line.row = flyer->getRow();
        line.col = flyer->getColumn();
    }
    std::set<ItemBubble*> seen;
    auto count = [&line, &seen](ItemBubble* b) {
        if (b == nullptr || !seen.insert(b).second) return;
        if (b->getState() == kBubbleClear) ++line.burst;
        if (b->getState() == kBubbleDrop) ++line.dropped;
    };
    for (ItemBubble* b : before_) count(b);
    count(flyer);
    line.score = layer_->user->getCurScore();
    lines_.push_back(line);
    if (line.snapped) {
        print_("shot %d: angle %.2f, cell (%d,%d), burst %d, dropped %d, score %d", line.number, line.angle, line.row,
              line.col, line.burst, line.dropped, line.score);
    } else {
        print_("shot %d: angle %.2f, left the top, burst %d, dropped %d, score %d", line.number, line.angle, line.burst,
              line.dropped, line.score);
    }
    flyer_.reset();
    before_.clear();
}

float AutoPlayer::chooseAngle(stRowCol* chosen) const {
    const float limit = layer_->aimLimit;
    float bestAngle = 0.0f;
    float bestScore = -1e9f;
    stRowCol bestCell;
    std::vector<stRowCol> touched;
    for (float angle = -limit + 0.25f; angle < limit; angle += 0.5f) {
        stRowCol cell;
        touched.clear();
        if (!simulate(angle, cell, touched)) continue;
        const float score = evaluate(cell, touched);
        if (score > bestScore) {
            bestScore = score;
            bestAngle = angle;
            bestCell = cell;
        }
    }
    if (chosen != nullptr) *chosen = bestCell;
    return bestAngle;
}

bool AutoPlayer::simulate(float angle, stRowCol& cell, std::vector<stRowCol>& touched) const {
    LogicBubble* logic = layer_->logic;
    Node* board = layer_->boardNode;
    Node* shootNode = layer_->shootNode;
    ItemBubble* current = layer_->frog->getCurBubble();
    const stBubbleInfo& info = current->infoRef();
    const float r = logic->radius;
    const float width = shootNode->getContentSize().width;
    const float height = shootNode->getContentSize().height;
    const float boardWidth = board->getContentSize().width;

    Vec2 pos = Config::convertPosTo(current, shootNode);
    flight::Heading heading = flight::headingOf(angle);
    const flight::Walls walls = info.track == 0 ? flight::Walls{0.0f, width} : flight::Walls{};
    float travel = travelDegrees(heading);
    std::set<ItemBubble*> passed;
    // The cell under the flying bubble and its neighbours, refilled at every step.
    std::vector<stRowCol> cells;
    cells.reserve(7);
    for (int step = 0; step < 4000; ++step) {
        const flight::Step next = flight::step(pos, heading, kStep, r, walls);
        pos = next.to;
        if (next.reflected) {
            heading = next.heading;
            travel = travelDegrees(heading);
        }
        if (pos.y - r > height) return false;

        const Vec2 p = board->convertToNodeSpace(shootNode->convertToWorldSpace(pos));
        cells.clear();
        const stRowCol under = logic->getRowColByPos(p);
        cells.push_back(under);
        logic->findAround(cells, under);
        ItemBubble* hit = nullptr;
        for (const stRowCol& c : cells) {
            ItemBubble* b = logic->getBubble(c);
            if (b == nullptr) continue;
            const Vec2 q = b->getPosition();
            if (q.y > p.y + 2.0f * r) break;
            if (passed.count(b) != 0 || Config::range(p, q) > 1.8f * r) continue;
            float diff = Config::angle(p, q) - travel;
            if (diff > 180.0f) diff -= 360.0f;
            if (diff < -180.0f) diff += 360.0f;
            const bool stops = logic->isShootBubbleStop(current, b);
            if (!stops) {
                passed.insert(b);
                touched.push_back(c);
                continue;
            }
            if (diff > -60.0f && diff < 60.0f) {
                hit = b;
                break;
            }
        }
        const bool ceiling = info.own == 0 && p.y + r > 0.0f && p.x > 0.0f && p.x < boardWidth;
        if (hit == nullptr && !ceiling) continue;

        // Snap: the cell under the point, or its nearest empty neighbour.
        cell = logic->getRowColByPos(p);
        if (logic->getBubble(cell) != nullptr) {
            std::vector<stRowCol> around;
            logic->findAround(around, cell);
            float best = 0.0f;
            bool found = false;
            stRowCol choice = cell;
            for (const stRowCol& n : around) {
                if (logic->getBubble(n) != nullptr) continue;
                const float d = Config::range(logic->getPosByRowCol(n), p);
                if (!found || d < best) {
                    found = true;
                    best = d;
                    choice = n;
                }
            }
            cell = choice;
        }
        std::vector<stRowCol> around;
        logic->findAround(around, cell);
        for (const stRowCol& n : around) {
            if (logic->getBubble(n) != nullptr) touched.push_back(n);
        }
        return true;
    }
    return false;
}

float AutoPlayer::evaluate(const stRowCol& cell, const std::vector<stRowCol>& touched) const {
    LogicBubble* logic = layer_->logic;
    ItemBubble* current = layer_->frog->getCurBubble();
    const int type = current->infoRef().type;

    // The same-colour group the shot would join.
    std::set<ItemBubble*> group;
    std::vector<stRowCol> frontier{cell};
    std::set<std::pair<int, int>> visited{{cell.row, cell.col}};
    while (!frontier.empty()) {
        stRowCol c = frontier.back();
        frontier.pop_back();
        std::vector<stRowCol> around;
        logic->findAround(around, c);
        for (const stRowCol& n : around) {
            ItemBubble* b = logic->getBubble(n);
            if (b == nullptr || !visited.insert({n.row, n.col}).second) continue;
            if (!b->isSame(type)) continue;
            group.insert(b);
            frontier.push_back(n);
        }
    }
    const int size = static_cast<int>(group.size()) + 1;

    float score = -0.1f * static_cast<float>(cell.row);
    for (const stRowCol& c : touched) {
        ItemBubble* b = logic->getBubble(c);
        if (b != nullptr && b->infoRef().func == kFuncBossPart) score += 25.0f;
    }
    if (size < 3) return score + (size == 2 ? 3.0f : 0.0f);

    // What would no longer hang from the top visible row once the group is gone.
    const int rows = logic->rowCount();
    const int top = std::max(0, std::min(layer_->topRow, rows - 1));
    std::set<ItemBubble*> hanging;
    std::vector<ItemBubble*> queue;
    for (int c = 0; c < logic->columns; ++c) {
        ItemBubble* b = logic->getBubble(top, c);
        if (b != nullptr && group.count(b) == 0 && hanging.insert(b).second) queue.push_back(b);
    }
    while (!queue.empty()) {
        ItemBubble* b = queue.back();
        queue.pop_back();
        std::vector<stRowCol> around;
        logic->findAround(around, b->getRC());
        for (const stRowCol& n : around) {
            if (n.row < top) continue;
            ItemBubble* m = logic->getBubble(n);
            if (m == nullptr || group.count(m) != 0 || !hanging.insert(m).second) continue;
            queue.push_back(m);
        }
    }
    int dropped = 0;
    float special = 0.0f;
    for (const auto& row : logic->rows) {
        if (row.first < top) continue;
        for (ItemBubble* b : row.second) {
            if (b == nullptr || group.count(b) != 0 || hanging.count(b) != 0) continue;
            ++dropped;
            const int func = b->infoRef().func;
            if (func == kFuncKey) special += 200.0f;
            if (func == kFuncCollect) special += 30.0f;
        }
    }
    return score + 10.0f * static_cast<float>(size) + 14.0f * static_cast<float>(dropped) + special;
}

// ---- tutorial and power-ups -----------------------------------------------------------------

namespace {

// A step takes its tap only after half a second; the player waits a little longer.
constexpr float kTutorialTapAfter = 0.6f;
// Frames a purchase box is looked at before it is closed.
constexpr int kPurchaseLookFrames = 40;

void tapAt(const Vec2& at) {
    auto& runner = engine::SceneRunner::instance();
    runner.touchBegan(at);
    runner.touchEnded(at);
}

}  // namespace

std::string AutoPlayer::holeName(const Vec2& hole) const {
    auto near = [&hole](Node* node) { return node != nullptr && worldOf(node).distance(hole) < 1.0f; };
    if (near(layer_->findUi("newbie_node"))) return "the target";
    static const char* const kPowers[] = {"the role power", "light", "colour", "energy"};
    for (int i = 0; i < 4; ++i) {
        if (near(layer_->findUi("skill_frame_" + std::to_string(i) + "/skill"))) return kPowers[i];
    }
    return "the hole";
}

bool AutoPlayer::followTutorial() {
    BoxNewbie* overlay = layer_->newbieBox;
    if (!Config::_isNewbie || overlay == nullptr || !overlay->isVisibleInTree()) return false;
    const int step = layer_->newbieStep;
    if (step == tutorialTapped_ || layer_->newbieTimer < kTutorialTapAfter || layer_->paused) return true;
    if (layer_->gameState != kStatePlay || settledFrames_ < 2 || !layer_->frog->getShoot()) return true;
    const Vec2 hole = overlay->getHoleCentre();
    const std::string what = holeName(hole);
    tutorialTapped_ = step;
    events_("tutorial: step %d, tap %s at (%.0f, %.0f)", step, what.c_str(), hole.x, hole.y);
    tapAt(hole);
    return true;
}

bool AutoPlayer::usePowerWhenFull() {
    if (layer_->powerMax <= 0 || layer_->power < static_cast<float>(layer_->powerMax) || layer_->itemShotArmed) {
        return false;
    }
    Node* button = layer_->findUi("skill_frame_0/skill");
    if (button == nullptr || !button->isVisibleInTree()) return false;
    const engine::Size size = button->getContentSize();
    const float before = layer_->power;
    tapAt(button->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f)));
    if (layer_->power >= before) return false;  // the press did not take
    events_("power-up: the role power (bar full), shot %d loads \"z\"", shotCount_ + 1);
    return true;
}

bool AutoPlayer::closePurchase() {
    BoxBuyItem* box = nullptr;
    for (Node* child : layer_->getChildren()) {
        if (auto* b = dynamic_cast<BoxBuyItem*>(child)) box = b;
    }
    if (box == nullptr || box->isClosing()) {
        purchaseFrames_ = 0;
        return box != nullptr;
    }
    // A person reads the offer before turning it down.
    if (++purchaseFrames_ < kPurchaseLookFrames) return true;
    Node* exit = box->getBack() != nullptr ? box->getBack()->getChildByName("exit") : nullptr;
    if (exit == nullptr) return true;
    const engine::Size size = exit->getContentSize();
    events_("purchase: none owned of %s; the purchase box is closed", BoxBuyItem::itemOf(box->getKind()).c_str());
    tapAt(exit->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f)));
    purchaseFrames_ = 0;
    return true;
}
