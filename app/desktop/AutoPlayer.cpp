/*
 * Plays a level without a person, through the same touch events a finger would cause. Each running
 * step lets beforeFrame() decide whether to wait, tap or shoot, and then advances the scene by one
 * frame. One shot is tracked at a time: fire() or followNewShot() opens the record and
 * reportShot() closes it once the board is quiet. To aim, chooseAngle() copies the board into a
 * Grid, simulate() predicts where a candidate angle lands and evaluate() rates that landing.
 * finish() reports a shot still open and sums up the result.
 */
#include "AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>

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
    // A node's position is in its parent's space, so the parent converts it; without a parent it
    // is used as it stands.
    return parent != nullptr ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

}  // namespace

AutoPlayer::AutoPlayer(NewGameLayer* layer, std::FILE* out)
    : layer_(layer), keep_(layer), print_(out, false), events_(out, false) {}

AutoPlayer::~AutoPlayer() = default;


AutoPlayer::Result AutoPlayer::play(long maxFrames, double frameTime) {
    // The frame count is not reset here, so a further call continues toward the limit instead of
    // starting over.
    while (frame_ < maxFrames && step(frameTime)) {
    }
    return finish();
}

bool AutoPlayer::step(double frameTime) {
    frameTime_ = frameTime;
    const NewGameLayer::DialogRecord& dialogs = layer_->dialogs;
    // Once a win or fail dialog has been counted, no further frame is run and play() stops.
    if (dialogs.winCount > 0 || dialogs.failCount > 0) return false;
    ++frame_;
    if (dialogs.reviveCount > 0 && !declined_) {
        if (!reviveHandler_) {
            // The revive offer: decline it, as the dialog's exit would.
            declined_ = true;
            engine::NotificationCenter::instance().post("CancelRevive");
            return true;
        }
        // A handler that returns false is asked again on the next step, and the scene frame runs
        // meanwhile. One that returns true uses up this step without a scene frame.
        declined_ = reviveHandler_();
        if (declined_) return true;
    }
    // Input comes before the scene's frame, so a shot fired now starts to move in this same step.
    beforeFrame();
    auto inPlay = [this] {
        // A timed level counts as in play already in its ready state; other types count from
        // kStatePlay on.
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
    // Without this a shot still under way at the frame limit would be in the shot total but have
    // no line of its own.
    if (waiting_) reportShot();
    User* user = layer_->user;
    result.finished = layer_->dialogs.winCount > 0 || layer_->dialogs.failCount > 0;
    result.win = user != nullptr ? user->getWin() : 0;
    result.score = user != nullptr ? user->getCurScore() : 0;
    result.stars = user != nullptr ? user->getStar() : 0;
    result.shots = shotCount_;
    // Frames of play times the latest frame time: 600 frames at 1/60 s give 10 s. The figure holds
    // for a constant frame time.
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

// Quiet means that nothing flies, bursts or falls and that no check for loose bubbles is still
// due.
bool AutoPlayer::settled() const {
    LogicBubble* logic = layer_->logic;
    return logic->shootList.empty() && logic->clearList.empty() && logic->dropList.empty() &&
           !layer_->dropCheckPending;
}

void AutoPlayer::beforeFrame() {
    const eGameState state = layer_->gameState;
    const bool playing = state == kStatePlay || state == kStateReady;
    // Counts consecutive quiet frames; a single busy one starts it again from 0. Callers ask for
    // at least 2, so one quiet frame between two phases of a shot does not pass for the end.
    settledFrames_ = settled() ? settledFrames_ + 1 : 0;

    if (waiting_) {
        // The shot is done once it left the flight and the board is quiet again, or the
        // level moved on.
        const bool flying = flyer_ && layer_->logic->shootList.contains(flyer_.get());
        if ((!flying && settledFrames_ >= 2 && !bursting()) || !playing) reportShot();
        // No tap or new shot is made in the frame that reports the last one; the next frame
        // decides afresh.
        return;
    }
    // Comes before the autoFire_ test, so shots fired by someone else's touches are tracked and
    // reported too.
    followNewShot();
    if (waiting_ || !autoFire_) return;
    // The purchase box and the tutorial are handled before the tests for a playable state, since
    // either may hold the game while it waits for a tap. Each returns true to claim the frame.
    if (closePurchase()) return;
    if (followTutorial()) return;
    if (!playing || layer_->paused || !layer_->isTouchEnabled()) return;
    if (settledFrames_ < 2 || !layer_->frog->getShoot() || layer_->frog->getCurBubble() == nullptr) return;
    // A successful press ends this frame's turn, so the aim is worked out later with whatever
    // bubble the frog then holds.
    if (usePowerWhenFull()) return;
    fire();
}

void AutoPlayer::followNewShot() {
    LogicBubble* logic = layer_->logic;
    if (waiting_ || logic->shootList.empty()) return;
    ItemBubble* newest = logic->shootList.back();
    // A shot can be reported while it is still in shootList, when the level leaves play.
    // Remembering it keeps the same bubble from being counted as a new shot.
    if (newest == lastFollowed_.get()) return;
    // Fired by a touch since the last frame: it has not moved yet.
    flyer_ = newest;
    lastFollowed_ = newest;
    // Keeps the board as it was before the shot lands; reportShot() later reads from these bubbles
    // which burst or dropped.
    before_ = logic->bubbleList;
    lastAngle_ = newest->getRotation();
    scoreBefore_ = layer_->user->getCurScore();
    waiting_ = true;
    ++shotCount_;
}

bool AutoPlayer::bursting() const {
    // A bubble in the clear state that still has a parent is still on screen, so its burst is not
    // over.
    auto inBurst = [](ItemBubble* b) { return b != nullptr && b->getState() == kBubbleClear && b->getParent() != nullptr; };
    if (inBurst(flyer_.get())) return true;
    for (ItemBubble* b : before_) {
        if (inBurst(b)) return true;
    }
    return false;
}

// Aims and shoots by touch. The shot is recorded only if the flight list grew, so a refused touch
// leaves the shot count alone.
void AutoPlayer::fire() {
    stRowCol cell;
    const float angle = chooseAngle(&cell);
    Node* ready = layer_->frog->getCurBubbleBack();
    const Vec2 origin = worldOf(ready);
    const float a = static_cast<float>(engine::degreesToRadians(angle));
    // The angle is measured from straight up, positive to the right. From a height of 200 at 30
    // degrees, reach is 800 / cos 30 = 923.8, which puts the point 461.9 to the right and exactly
    // at kTouchY.
    const float reach = (kTouchY - origin.y) / std::cos(a);
    const Vec2 point(origin.x + reach * std::sin(a), origin.y + reach * std::cos(a));

    LogicBubble* logic = layer_->logic;
    const std::size_t flying = logic->shootList.size();
    // Copied before the touch, so that the list holds the board without any change the touch
    // itself makes.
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
    // Reports the angle the frog really turned to, which need not equal the one asked for.
    lastAngle_ = layer_->frog->getFrogRotate();
    waiting_ = true;
    ++shotCount_;
}

void AutoPlayer::reportShot() {
    // Cleared first, so that the next frame may follow or fire another shot.
    waiting_ = false;
    ShotLine line;
    line.number = shotCount_;
    line.angle = lastAngle_;
    ItemBubble* flyer = flyer_.get();
    // Having reached the fixed state means that the flyer took a cell; otherwise it is reported as
    // having left the top.
    if (flyer != nullptr && flyer->getState() >= kBubbleFixed) {
        line.snapped = true;
        line.row = flyer->getRow();
        line.col = flyer->getColumn();
    }
    // The flyer may also be in before_, so the set makes sure that a bubble is counted once.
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

// A snapshot of the board for one shot. chooseAngle() fills it once and the candidate angles share
// it, so the costly questions to the game are asked once per cell and not once per angle. It holds
// plain pointers, so it must not outlive the call or a change to the board.
struct AutoPlayer::Grid {
    int columns = 0;
    int rowCount = 0;
    // Per cell of rows 0 .. rowCount - 1, as LogicBubble::getBubble answers.
    std::vector<ItemBubble*> bubbles;
    // The same bubble may stand in several cells; its cells then share one id, which lets a search
    // count it once.
    std::vector<int> ids;          // the bubble's index among the distinct ones, -1 for none
    std::vector<Vec2> positions;   // the bubble's position on the board
    std::vector<char> stops;       // the shot stops on it
    std::vector<char> same;        // it matches the shot's colour
    float lowestY = std::numeric_limits<float>::infinity();  // of every bubble's position
    // Distinct bubbles: an open-addressing table of (bubble, id).
    std::vector<std::pair<const ItemBubble*, int>> table;
    int distinct = 0;

    // What a shot's flight starts from.
    engine::AffineTransform shootToWorld;
    engine::AffineTransform worldToBoard;
    // Where the loaded bubble sits, in the coordinates of the shoot node.
    Vec2 start;

    // Scratch, reused by every angle of the shot.
    std::vector<stRowCol> cells;
    std::vector<stRowCol> around;
    std::vector<ItemBubble*> passed;
    std::vector<stRowCol> frontier;
    std::vector<ItemBubble*> queue;
    std::vector<unsigned> visitedStamp;  // by cell
    std::vector<unsigned> groupStamp;    // by bubble id
    std::vector<unsigned> hangingStamp;  // by bubble id
    // A mark counts as set when it equals the current stamp, so starting a new search costs one
    // increment instead of clearing the arrays.
    unsigned stamp = 0;

    int index(int row, int col) const {
        // With 11 columns, row 2 column 3 is 2 * 11 + 3 = 25. Column 11 must give -1, or it would
        // be taken for the first cell of the next row.
        if (row < 0 || col < 0 || col >= columns || row >= rowCount) return -1;
        return row * columns + col;
    }
    int index(const stRowCol& c) const { return index(c.row, c.col); }
    ItemBubble* at(const stRowCol& c) const {
        const int i = index(c);
        return i < 0 ? nullptr : bubbles[static_cast<std::size_t>(i)];
    }

    // The mask is the table size minus one, so the size has to be a power of two. The mixing
    // spreads pointers, whose low bits are alike because of alignment.
    static std::size_t hashOf(const ItemBubble* b, std::size_t mask) {
        auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(b));
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h) & mask;
    }
    int idOf(const ItemBubble* b) const {
        if (b == nullptr || table.empty()) return -1;
        const std::size_t mask = table.size() - 1;
        // Linear probing ends at the bubble or at an empty slot. It terminates because the table
        // has at least twice as many slots as the board has cells.
        for (std::size_t i = hashOf(b, mask);; i = (i + 1) & mask) {
            if (table[i].first == b) return table[i].second;
            if (table[i].first == nullptr) return -1;
        }
    }
    int addId(const ItemBubble* b) {
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = hashOf(b, mask);; i = (i + 1) & mask) {
            if (table[i].first == b) return table[i].second;
            if (table[i].first == nullptr) {
                // Ids are handed out in order from 0, so distinct is both the next id and the size
                // the per-bubble arrays need.
                table[i] = {b, distinct};
                return distinct++;
            }
        }
    }
    // A fresh mark for the next search over the stamps.
    unsigned nextStamp() {
        // When the counter wraps to 0, marks left from long ago could match again, and 0 is the
        // initial value of the arrays. They are wiped and counting restarts at 1.
        if (++stamp == 0) {
            std::fill(visitedStamp.begin(), visitedStamp.end(), 0u);
            std::fill(groupStamp.begin(), groupStamp.end(), 0u);
            std::fill(hangingStamp.begin(), hangingStamp.end(), 0u);
            stamp = 1;
        }
        return stamp;
    }
};

// Tries the angles across the aiming range and returns the best rated one. If none lands, the
// result is 0, straight up. The frog must hold a bubble, which beforeFrame() checks before it
// calls fire().
float AutoPlayer::chooseAngle(stRowCol* chosen) const {
    LogicBubble* logic = layer_->logic;
    ItemBubble* current = layer_->frog->getCurBubble();
    Grid grid;
    grid.columns = std::max(0, logic->columns);
    grid.rowCount = logic->rowCount();
    const std::size_t count = static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rowCount);
    grid.bubbles.assign(count, nullptr);
    grid.ids.assign(count, -1);
    grid.positions.assign(count, Vec2());
    grid.stops.assign(count, 0);
    grid.same.assign(count, 0);
    // Doubles up to a power of two that leaves the table at most half full: 20 rows of 11 make 220
    // cells, which need 442 slots and get 512.
    std::size_t capacity = 16;
    while (capacity < 2 * count + 2) capacity *= 2;
    grid.table.assign(capacity, {nullptr, -1});
    const int type = current->infoRef().type;
    for (const auto& row : logic->rows) {
        if (row.first < 0 || row.first >= grid.rowCount) continue;
        // A stored row may be shorter or longer than the column count; only the part inside both
        // is read.
        const int n = std::min(grid.columns, static_cast<int>(row.second.size()));
        for (int col = 0; col < n; ++col) {
            ItemBubble* b = row.second[static_cast<std::size_t>(col)];
            if (b == nullptr) continue;
            const auto i = static_cast<std::size_t>(grid.index(row.first, col));
            grid.bubbles[i] = b;
            grid.ids[i] = grid.addId(b);
            grid.positions[i] = b->getPosition();
            grid.lowestY = std::min(grid.lowestY, grid.positions[i].y);
            grid.stops[i] = logic->isShootBubbleStop(current, b) ? 1 : 0;
            grid.same[i] = b->isSame(type) ? 1 : 0;
        }
    }
    grid.visitedStamp.assign(count, 0u);
    // Sized here because the number of distinct bubbles is known only after the loop above.
    grid.groupStamp.assign(static_cast<std::size_t>(grid.distinct), 0u);
    grid.hangingStamp.assign(static_cast<std::size_t>(grid.distinct), 0u);
    grid.shootToWorld = layer_->shootNode->getNodeToWorldTransform();
    grid.worldToBoard = layer_->boardNode->getWorldToNodeTransform();
    grid.start = Config::convertPosTo(current, layer_->shootNode);
    grid.cells.reserve(7);
    grid.around.reserve(6);

    const float limit = layer_->aimLimit;
    float bestAngle = 0.0f;
    float bestScore = -1e9f;
    stRowCol bestCell;
    std::vector<stRowCol> touched;
    // With a limit of 70 this tries -69.75, -69.25 and so on up to 69.75, which is 280 angles,
    // evenly placed on both sides of straight up.
    for (float angle = -limit + 0.25f; angle < limit; angle += 0.5f) {
        stRowCol cell;
        touched.clear();
        if (!simulate(angle, cell, touched, grid)) continue;
        const float score = evaluate(cell, touched, grid);
        // The strict comparison keeps the first of equal scores, which is the one furthest to the
        // left.
        if (score > bestScore) {
            bestScore = score;
            bestAngle = angle;
            bestCell = cell;
        }
    }
    if (chosen != nullptr) *chosen = bestCell;
    return bestAngle;
}

// Flies the loaded bubble in small steps until it meets a stopping bubble or the ceiling. It fills
// cell with the landing place and touched with the occupied cells passed through or bordering it.
// False means that the shot left the top or ran out of steps; touched may then hold entries
// already.
bool AutoPlayer::simulate(float angle, stRowCol& cell, std::vector<stRowCol>& touched, Grid& grid) const {
    LogicBubble* logic = layer_->logic;
    ItemBubble* current = layer_->frog->getCurBubble();
    const stBubbleInfo& info = current->infoRef();
    const float r = logic->radius;
    const float width = layer_->shootNode->getContentSize().width;
    const float height = layer_->shootNode->getContentSize().height;
    const float boardWidth = layer_->boardNode->getContentSize().width;

    Vec2 pos = grid.start;
    flight::Heading heading = flight::headingOf(angle);
    // Only a bubble with track 0 gets the sides of the shoot node as walls.
    const flight::Walls walls = info.track == 0 ? flight::Walls{0.0f, width} : flight::Walls{};
    float travel = travelDegrees(heading);
    grid.passed.clear();
    // The cell under the flying bubble and its neighbours, refilled at every step.
    std::vector<stRowCol>& cells = grid.cells;
    // The bound ends a flight that would bounce without landing: 4000 steps of 4 points are 16000
    // points of travel.
    for (int step = 0; step < 4000; ++step) {
        const flight::Step next = flight::step(pos, heading, kStep, r, walls);
        pos = next.to;
        if (next.reflected) {
            heading = next.heading;
            // The hit test below compares with this direction, so it has to follow each bounce.
            travel = travelDegrees(heading);
        }
        if (pos.y - r > height) return false;

        // As the board's convertToNodeSpace of the shoot node's convertToWorldSpace.
        const Vec2 p = grid.worldToBoard.apply(grid.shootToWorld.apply(pos));
        const bool ceiling = info.own == 0 && p.y + r > 0.0f && p.x > 0.0f && p.x < boardWidth;
        // Below every bubble by more than a diameter: each cell's test would end at its
        // first bubble without a hit.
        if (p.y + 2.0f * r < grid.lowestY && !ceiling) continue;
        cells.clear();
        const stRowCol under = logic->getRowColByPos(p);
        // The cell under the bubble goes first and its neighbours after it, and the first hit in
        // that order wins.
        cells.push_back(under);
        logic->findAround(cells, under);
        ItemBubble* hit = nullptr;
        for (const stRowCol& c : cells) {
            const int i = grid.index(c);
            if (i < 0) continue;
            ItemBubble* b = grid.bubbles[static_cast<std::size_t>(i)];
            if (b == nullptr) continue;
            const Vec2 q = grid.positions[static_cast<std::size_t>(i)];
            // A bubble more than a diameter above the point ends the scan of this step, including
            // the cells not yet looked at.
            if (q.y > p.y + 2.0f * r) break;
            if (std::find(grid.passed.begin(), grid.passed.end(), b) != grid.passed.end() ||
                Config::range(p, q) > 1.8f * r) {
                continue;
            }
            float diff = Config::angle(p, q) - travel;
            // Brings the difference back into half a turn: a bubble at 170 degrees and travel at
            // -170 differ by 340, which becomes -20.
            if (diff > 180.0f) diff -= 360.0f;
            if (diff < -180.0f) diff += 360.0f;
            // A bubble that does not stop the shot is noted once and flown through. The passed
            // list keeps later steps from noting it again.
            if (grid.stops[static_cast<std::size_t>(i)] == 0) {
                grid.passed.push_back(b);
                touched.push_back(c);
                continue;
            }
            // Only a bubble within 60 degrees of the direction of travel stops the shot; one
            // beside or behind it is grazed.
            if (diff > -60.0f && diff < 60.0f) {
                hit = b;
                break;
            }
        }
        if (hit == nullptr && !ceiling) continue;

        // Snap: the cell under the point, or its nearest empty neighbour.
        cell = logic->getRowColByPos(p);
        if (grid.at(cell) != nullptr) {
            grid.around.clear();
            logic->findAround(grid.around, cell);
            float best = 0.0f;
            bool found = false;
            // Remains the occupied cell when no neighbour is free.
            stRowCol choice = cell;
            for (const stRowCol& n : grid.around) {
                // A cell outside the grid answers null as well and so counts as free.
                if (grid.at(n) != nullptr) continue;
                const float d = Config::range(logic->getPosByRowCol(n), p);
                if (!found || d < best) {
                    found = true;
                    best = d;
                    choice = n;
                }
            }
            cell = choice;
        }
        grid.around.clear();
        logic->findAround(grid.around, cell);
        for (const stRowCol& n : grid.around) {
            if (grid.at(n) != nullptr) touched.push_back(n);
        }
        return true;
    }
    return false;
}

// Rates a landing by what it would burst and drop. Two searches share one mark: the first collects
// the matching group around the cell, the second finds what still hangs without that group. The
// arrays they write to are separate, so one mark serves both.
float AutoPlayer::evaluate(const stRowCol& cell, const std::vector<stRowCol>& touched, Grid& grid) const {
    LogicBubble* logic = layer_->logic;
    const unsigned mark = grid.nextStamp();
    auto inGroup = [&grid, mark](int id) { return id >= 0 && grid.groupStamp[static_cast<std::size_t>(id)] == mark; };

    // The same-colour group the shot would join.
    int groupSize = 0;
    grid.frontier.clear();
    grid.frontier.push_back(cell);
    // Marks the landing cell so that the search does not come back to it; a cell outside the grid
    // has no mark to set.
    if (const int start = grid.index(cell); start >= 0) grid.visitedStamp[static_cast<std::size_t>(start)] = mark;
    while (!grid.frontier.empty()) {
        const stRowCol c = grid.frontier.back();
        grid.frontier.pop_back();
        grid.around.clear();
        logic->findAround(grid.around, c);
        for (const stRowCol& n : grid.around) {
            const int i = grid.index(n);
            if (i < 0 || grid.bubbles[static_cast<std::size_t>(i)] == nullptr) continue;
            const auto at = static_cast<std::size_t>(i);
            if (grid.visitedStamp[at] == mark) continue;
            // Marked before the colour test, so a neighbour of another colour is also looked at
            // only once.
            grid.visitedStamp[at] = mark;
            if (grid.same[at] == 0) continue;
            const auto id = static_cast<std::size_t>(grid.ids[at]);
            // A bubble that covers several cells adds one to the group, yet each of its cells is
            // searched from.
            if (grid.groupStamp[id] != mark) {
                grid.groupStamp[id] = mark;
                ++groupSize;
            }
            grid.frontier.push_back(n);
        }
    }
    const int size = groupSize + 1;

    // A small cost per row that mostly decides between otherwise equal landings, in favour of the
    // lower row number: row 5 costs 0.5.
    float score = -0.1f * static_cast<float>(cell.row);
    for (const stRowCol& c : touched) {
        ItemBubble* b = grid.at(c);
        if (b != nullptr && b->infoRef().func == kFuncBossPart) score += 25.0f;
    }
    // Fewer than three do not burst, so nothing can drop. A pair still earns 3 as preparation: in
    // row 8 it scores -0.8 + 3 = 2.2, plus any boss parts.
    if (size < 3) return score + (size == 2 ? 3.0f : 0.0f);

    // What would no longer hang from the top visible row once the group is gone.
    const int rows = grid.rowCount;
    // Clamped to the rows that exist. On an empty board it becomes 0, and index() then refuses the
    // cells.
    const int top = std::max(0, std::min(layer_->topRow, rows - 1));
    // True the first time a bubble is reached, so each one enters the queue once and the search
    // ends.
    auto hang = [&grid, mark](int id) {
        auto& s = grid.hangingStamp[static_cast<std::size_t>(id)];
        if (s == mark) return false;
        s = mark;
        return true;
    };
    grid.queue.clear();
    for (int c = 0; c < grid.columns; ++c) {
        const int i = grid.index(top, c);
        if (i < 0) continue;
        ItemBubble* b = grid.bubbles[static_cast<std::size_t>(i)];
        const int id = grid.ids[static_cast<std::size_t>(i)];
        if (b != nullptr && !inGroup(id) && hang(id)) grid.queue.push_back(b);
    }
    while (!grid.queue.empty()) {
        ItemBubble* b = grid.queue.back();
        grid.queue.pop_back();
        grid.around.clear();
        logic->findAround(grid.around, b->getRC());
        for (const stRowCol& n : grid.around) {
            // Rows above the top one must not hold anything up, since the search takes the top
            // visible row as the support.
            if (n.row < top) continue;
            const int i = grid.index(n);
            if (i < 0) continue;
            ItemBubble* m = grid.bubbles[static_cast<std::size_t>(i)];
            const int id = grid.ids[static_cast<std::size_t>(i)];
            if (m == nullptr || inGroup(id) || !hang(id)) continue;
            grid.queue.push_back(m);
        }
    }
    int dropped = 0;
    float special = 0.0f;
    for (const auto& row : logic->rows) {
        if (row.first < top) continue;
        for (ItemBubble* b : row.second) {
            if (b == nullptr) continue;
            const int id = grid.idOf(b);
            // What bursts with the group or still hangs is skipped; the rest would fall.
            if (id >= 0 && (inGroup(id) || grid.hangingStamp[static_cast<std::size_t>(id)] == mark)) continue;
            ++dropped;
            const int func = b->infoRef().func;
            if (func == kFuncKey) special += 200.0f;
            if (func == kFuncCollect) special += 30.0f;
        }
    }
    // In row 10, a group of 4 that drops 2 bubbles, one of them a key, scores -1 + 40 + 28 + 200 =
    // 267.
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

// Finds a name for the log by comparing the hole with the centres of known nodes, to within one
// point. The tap itself does not depend on the answer.
std::string AutoPlayer::holeName(const Vec2& hole) const {
    auto near = [&hole](Node* node) { return node != nullptr && worldOf(node).distance(hole) < 1.0f; };
    if (near(layer_->findUi("newbie_node"))) return "the target";
    static const char* const kPowers[] = {"the role power", "light", "colour", "energy"};
    for (int i = 0; i < 4; ++i) {
        if (near(layer_->findUi("skill_frame_" + std::to_string(i) + "/skill"))) return kPowers[i];
    }
    return "the hole";
}

// Returns true for as long as the overlay is visible, also while it is only waiting, so that
// beforeFrame() does not shoot during the tutorial.
bool AutoPlayer::followTutorial() {
    BoxNewbie* overlay = layer_->newbieBox;
    if (!Config::_isNewbie || overlay == nullptr || !overlay->isVisibleInTree()) return false;
    const int step = layer_->newbieStep;
    // A step is tapped once. Until the game moves to another step, later frames just wait.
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
    // Without the test for a positive maximum, a level with no power bar would count as full at
    // power 0.
    if (layer_->powerMax <= 0 || layer_->power < static_cast<float>(layer_->powerMax) || layer_->itemShotArmed) {
        return false;
    }
    Node* button = layer_->findUi("skill_frame_0/skill");
    if (button == nullptr || !button->isVisibleInTree()) return false;
    const engine::Size size = button->getContentSize();
    const float before = layer_->power;
    tapAt(button->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f)));
    // A drop in power is the sign that the press worked. Otherwise false lets beforeFrame() go on
    // and fire a normal shot.
    if (layer_->power >= before) return false;  // the press did not take
    events_("power-up: the role power (bar full), shot %d loads \"z\"", shotCount_ + 1);
    return true;
}

// Returns true while a purchase box is present, which holds back tutorial taps and shots until it
// is gone.
bool AutoPlayer::closePurchase() {
    BoxBuyItem* box = nullptr;
    for (Node* child : layer_->getChildren()) {
        if (auto* b = dynamic_cast<BoxBuyItem*>(child)) box = b;
    }
    if (box == nullptr || box->isClosing()) {
        purchaseFrames_ = 0;
        // A box that is already closing needs no tap but still holds the frame; with no box, play
        // goes on.
        return box != nullptr;
    }
    // A person reads the offer before turning it down.
    if (++purchaseFrames_ < kPurchaseLookFrames) return true;
    Node* exit = box->getBack() != nullptr ? box->getBack()->getChildByName("exit") : nullptr;
    if (exit == nullptr) return true;
    const engine::Size size = exit->getContentSize();
    events_("purchase: none owned of %s; the purchase box is closed", BoxBuyItem::itemOf(box->getKind()).c_str());
    tapAt(exit->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f)));
    // If the box stays open after the tap, the wait starts again before the next try.
    purchaseFrames_ = 0;
    return true;
}
