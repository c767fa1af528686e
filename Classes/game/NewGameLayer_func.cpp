// The functions of the bubble kinds (the record's "func" code), the touch rule that runs
// them for a placed bubble touched by a shot, and the area clear several codes share.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Assert.h"
#include "engine/Geometry.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Particle.h"
#include "engine/Timeline.h"
#include "game/ItemBubble.h"
#include "game/ItemFrog.h"
#include "game/LogicBubble.h"
#include "game/NewGameLayer.h"
#include "game/PlayEffects.h"
#include "model/User.h"

using engine::Node;
using engine::RefPtr;
using engine::RefVector;
using engine::Vec2;

namespace {

// Blend of the black hole's particles: GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA.
const engine::BlendFunc kBlackHoleBlend{0x304, 0x303};

// The result is a point in the node's own space, measured from its lower left corner, so it fits
// children of the node such as the black hole's particles and not siblings on the board. A node of
// 80 by 80 gives (40, 40).
Vec2 halfSize(const Node* node) {
    return Vec2(node->getContentSize().width / 2.0f, node->getContentSize().height / 2.0f);
}

}  // namespace

// Entry point for every bubble function, also for chains: handlers call back into it for the
// neighbours they reach. The flag is set before the handler starts, so two bombs in range of each
// other end the recursion instead of calling each other forever. A bubble whose code has no
// handler is flagged as well.
void NewGameLayer::dealBubbleFunc(ItemBubble* bubble, ItemBubble* other) {
    ENGINE_ASSERT(bubble != nullptr, "a bubble function runs on a bubble");
    if (bubble->getHasFunc()) return;
    bubble->setHasFunc(true);
    // Handlers take bubbles off the grid and out of the lists while still using the raw pointers
    // in the call. These two references keep both objects alive until the handler has returned.
    RefPtr<ItemBubble> keep(bubble);
    RefPtr<ItemBubble> keepOther(other);

    // One handler per function code; codes without one (kFuncInert, unknown) do nothing.
    static constexpr FuncHandler kHandlers[] = {
        &NewGameLayer::funcMatch,        // kFuncMatch
        &NewGameLayer::funcBurst,        // kFuncBurst
        &NewGameLayer::funcCoin,         // kFuncCoin
        &NewGameLayer::funcKey,          // kFuncKey
        &NewGameLayer::funcBossPart,     // kFuncBossPart
        &NewGameLayer::funcCollect,      // kFuncCollect
        &NewGameLayer::funcBlackHole,    // kFuncBlackHole
        &NewGameLayer::funcDye,          // kFuncDye
        &NewGameLayer::funcLightning,    // kFuncLightning
        &NewGameLayer::funcSpread,       // kFuncSpread
        nullptr,                         // kFuncInert
        &NewGameLayer::funcMatch,        // kFuncMatchAlt
        &NewGameLayer::funcPowerBomb,    // kFuncPowerBomb
        &NewGameLayer::funcClearTarget,  // kFuncClearTarget
        &NewGameLayer::funcBombAround,   // kFuncBombAround
        &NewGameLayer::funcClearAll,     // kFuncClearAll
        &NewGameLayer::funcRisingLine,   // kFuncRisingLine
        &NewGameLayer::funcBombAround1,  // kFuncBombAround1
        &NewGameLayer::funcBurst,        // kFuncBurstAlt
        &NewGameLayer::funcBombRange5,   // kFuncBombRange5
    };
    // The table is indexed by the code itself, so its order must follow the constants. This check
    // catches a missing or surplus entry, but not two entries that are swapped.
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kFuncBombRange5 + 1, "one entry per function code");

    // The position is taken before the handler runs, because several handlers clear the bubble
    // first and place their effect at call.at afterwards.
    const FuncCall call{bubble, other, bubble->getInfo(), Config::convertPosTo(bubble, efBackNode)};
    const int code = call.info.func;
    // The range test must come before the table is indexed. The null test covers codes that have a
    // slot but no handler.
    if (code < 0 || code > kFuncBombRange5 || kHandlers[code] == nullptr) return;
    (this->*kHandlers[code])(call);
}

// This raises two flags and does no checking itself, so the handlers of a chain can ask repeatedly
// at no cost.
void NewGameLayer::requestDropCheck() {
    dropRecheck = true;
    dropCheckPending = true;
}

// ---- one handler per function code ---------------------------------------------------------

void NewGameLayer::funcMatch(const FuncCall& call) {
    findClearBubble(call.bubble);
    requestDropCheck();
}

void NewGameLayer::funcBurst(const FuncCall& call) {
    runBubbleClear(call.bubble, -1);
    requestDropCheck();
}

void NewGameLayer::funcCoin(const FuncCall& call) {
    runBubbleClear(call.bubble, -1);
    requestDropCheck();
    addCoin(Config::addSaturated(Config::getBase("bubble_coin"), Config::getPassive(4)));
    const float r = logic->radius;
    // The effect is shifted by one radius to the left and down, so its origin lands on the corner
    // of the bubble's bounding square. With a radius of 40, a bubble at (200, 300) puts it at
    // (160, 260).
    if (Node* node = playfx::playOnce("res/ef_coin.csb", "bubble_coin", this, 1.0f)) node->setPosition(call.at - Vec2(r, r));
}

void NewGameLayer::funcKey(const FuncCall& call) {
    runBubbleClear(call.bubble, -1);
    requestDropCheck();
    // The win is recorded here at once. The flight that follows is for show, so an effect that
    // fails to load does not cost the player the level.
    user->setWin(1);
    levelDone = true;
    if (auto* label = dynamic_cast<engine::Label*>(findUi("top/key_target/key_collect"))) label->setString("1");
    goalKeyReady = true;
    flyKeyToGoal();
}

// The key plays frames 0 to 140 once, then loops frames 140 to 180 while it moves to the goal icon
// and removes itself. Without a timeline the last-frame callback would never come, so that case
// schedules the removal directly.
void NewGameLayer::flyKeyToGoal() {
    engine::Timeline* timeline = nullptr;
    Node* node = playfx::addAnimated("res/ef_bubble_key.csb", this, &timeline, 5);
    if (node == nullptr) return;
    node->setPosition(Vec2(360.0f, 640.0f));
    if (timeline == nullptr) {
        node->runAction(playfx::removeAfter(0.0f));
        return;
    }
    timeline->gotoFrameAndPlay(0, 140, false);
    // The callback stays for the loop that follows: only its first call flies.
    auto flying = std::make_shared<bool>(false);
    // The flag sits behind a shared pointer because a lambda that is not mutable cannot change a
    // value it captured by copy, and the flag has to keep its value between calls.
    timeline->setLastFrameCallFunc([this, node, timeline, flying]() {
        if (*flying) return;
        *flying = true;
        timeline->gotoFrameAndPlay(140, 180, true);
        Node* key = findUi("top/key_target/key");
        // The node's own position is the fallback. Without a key icon the move has no length, but
        // the sequence still runs for 0.66 seconds and then removes the node.
        Vec2 dest = node->getPosition();
        if (key != nullptr) {
            Node* parent = key->getParent();
            // The icon's position is relative to its parent, so it is converted to world space
            // before it serves as a target outside that parent.
            dest = parent != nullptr ? parent->convertToWorldSpace(key->getPosition()) : key->getPosition();
        }
        node->runAction(engine::Sequence::create({engine::MoveTo::create(0.66f, dest), engine::RemoveSelf::create()}));
    });
}

// Flagging the whole list makes dealBubbleFunc return early for the other parts. The damage is
// always taken from the first entry of bossBubbles, whichever part was touched.
void NewGameLayer::funcBossPart(const FuncCall& call) {
    // One hit point per contact pass, however many parts the shot touches.
    for (ItemBubble* part : bossBubbles) part->setHasFunc(true);
    playfx::playOnce("res/ef_bubble_bomb.csb", "bubble_bomb", call.bubble, 0.6f);
    runAction(playfx::callAfter(0.0f, [this]() {
        // Only a living boss is hurt: a limb may run this after
        // the boss has burst, or on a board without a boss.
        ItemBubble* boss = bossBubbles.front();
        // These tests belong inside the callback, since the boss can start to clear between the
        // touch and the moment the action runs.
        if (boss == nullptr || boss->infoRef().idStr != "b" || boss->getHP() < 1 || boss->getState() == kBubbleClear) {
            return;
        }
        boss->addHP(-1);
    }));
}

// The bubble is cleared in any case, but it counts and flies only when its id is among the level's
// collection goals.
void NewGameLayer::funcCollect(const FuncCall& call) {
    runBubbleClear(call.bubble, -1);
    requestDropCheck();
    const std::string& id = call.info.idStr;
    auto goal = std::find_if(levelInfo.collection.begin(), levelInfo.collection.end(),
                             [&id](const stCollectInfo& c) { return c.bubble.idStr == id; });
    if (goal == levelInfo.collection.end()) return;
    collectedCounts[id] += 1;
    // One kind below its target keeps the level open, and a surplus of another does not make up
    // for it. With targets of 3 and 2, counts of 5 and 1 are not enough. A kind without a target
    // wants 0 and never blocks.
    bool all = true;
    for (const auto& entry : collectedCounts) {
        auto target = collectTargets.find(entry.first);
        const int wanted = target != collectTargets.end() ? target->second : 0;
        if (entry.second < wanted) all = false;
    }
    if (all) levelDone = true;
    playCollectFlight(call);
}

void NewGameLayer::playCollectFlight(const FuncCall& call) {
    const std::string file = "res/bubble_bird_" + call.info.variantStr + ".csb";
    engine::Timeline* timeline = nullptr;
    Node* node = playfx::addAnimated(file, efBackNode, &timeline);
    if (node == nullptr) return;
    // The particle child is optional. It is shown and restarted so that its trail begins with the
    // flight.
    if (Node* par = node->getChildByName("par")) {
        par->setVisible(true);
        if (auto* particle = dynamic_cast<engine::ParticleSystem*>(par)) particle->resetSystem();
    }
    node->setPosition(call.at);
    if (timeline == nullptr) {
        node->runAction(playfx::removeAfter(0.0f));
        return;
    }
    timeline->gotoFrameAndPlay(300, 500, false);
    timeline->setLastFrameCallFunc([node]() { node->removeFromParent(); });
}

void NewGameLayer::funcBlackHole(const FuncCall& call) {
    ItemBubble* bubble = call.bubble;
    RefVector<ItemBubble> ring;
    // The ring and the centre are read while the hole is still in the grid. The ring holds
    // references, so its bubbles outlive their removal from the grid in the loop below.
    logic->findHitArounds(ring, bubble->getRC(), 0, 1);
    const Vec2 centre = bubble->getPosition();
    logic->removeBubble(bubble);
    for (const char* file : {"gres/par/Kivra2_battle_heidong1.plist", "gres/par/Kivra2_battle_heidong2.plist",
                             "gres/par/Kivra2_battle_heidong3.plist"}) {
        engine::ParticleSystem* particle = engine::ParticleSystem::create(file);
        particle->setBlendFunc(kBlackHoleBlend);
        particle->setPosition(halfSize(bubble));
        bubble->addChild(particle);
    }
    for (ItemBubble* m : ring) {
        // A bubble already in the clear list is left to burst from there, otherwise it would be
        // removed along two paths.
        if (logic->clearList.contains(m)) continue;
        // The two kinds of chained bubble differ here. A kHitFuncOnClear bubble runs its function
        // and is not swallowed, while a kDropFunc bubble runs its function and is then swallowed
        // like the rest.
        if (m->infoRef().hit == kHitFuncOnClear) {
            dealBubbleFunc(m, nullptr);
            continue;
        }
        if (m->infoRef().drop == kDropFunc) dealBubbleFunc(m, nullptr);
        logic->removeBubble(m);
        // Swallowed: no score.
        m->runAction(engine::Sequence::create(
            {engine::DelayTime::create(0.1f),
             engine::Spawn::create({engine::MoveTo::create(0.25f, centre), engine::ScaleTo::create(0.25f, 0.1f)}),
             engine::RemoveSelf::create()}));
    }
    if (!logic->clearList.contains(bubble)) bubble->runAction(playfx::removeAfter(0.3f));
    boardNode->runAction(engine::MoveBy::create(0.2f, Vec2(0.0f, -logic->rowHeight)));
    requestDropCheck();
}

void NewGameLayer::funcDye(const FuncCall& call) {
    RefVector<ItemBubble> line;
    logic->findLines(line, call.bubble, 0);
    const std::string dye = call.bubble->getDyeID();
    // The division by 2000 turns milliseconds into seconds and halves them. With a setting of 100
    // the step is 0.05 seconds, so a bubble at clear level 4 changes colour after 0.2 seconds.
    const float step = static_cast<float>(Config::getBase("bubble_clear_sub_time")) / 2000.0f;
    for (ItemBubble* b : line) {
        const int func = b->infoRef().func;
        // Collect, key and boss bubbles keep their record, because the level's goals hang on their
        // function codes.
        if (func == kFuncCollect || func == kFuncKey || func == kFuncBossPart) continue;
        if (logic->clearList.contains(b)) continue;
        // The dye id is captured by value, since the call and its bubble may be gone when the
        // delay ends.
        b->runAction(playfx::callAfter(static_cast<float>(b->getClearLv()) * step, [b, dye]() {
            b->setInfo(dye, false);
            if (Node* fx = playfx::playOnce("res/ef_bubble_ranse.csb", "bubble_ranse", b, 1.0f)) {
                fx->setPosition(halfSize(b));
            }
        }));
    }
    // The clamp keeps the file name within variants 1 to 5. An empty or non-numeric text gives 0
    // and becomes 1, and 9 becomes 5.
    const int variant = std::max(1, std::min(5, std::atoi(call.info.variantStr.c_str())));
    const std::string file = "res/ef_bubble_clear_v_" + std::to_string(variant) + ".csb";
    if (Node* node = playfx::playOnce(file, "ani", efBackNode, 0.7f)) {
        if (Node* back = node->getChildByName("back")) back->setPosition(call.at);
    }
}

void NewGameLayer::funcLightning(const FuncCall& call) {
    playfx::playSound("audio/Kivra2_lighting.mp3");
    // The lines go straight into the shared clear list, so the loop below also meets entries that
    // were there before.
    logic->findLines(logic->clearList, call.bubble, 0);
    RefVector<ItemBubble>& clearList = logic->clearList;
    // The size is read again on each pass because chained functions can add to this list. After an
    // erase the index stays, as the next entry has moved into that slot.
    for (std::size_t i = 0; i < clearList.size();) {
        // The reference keeps the bubble alive once the list has dropped it.
        RefPtr<ItemBubble> entry(clearList[i]);
        if (entry->infoRef().hit == kHitFuncOnClear) {
            clearList.erase(i);
            dealBubbleFunc(entry.get(), nullptr);
            continue;
        }
        if (entry->infoRef().drop == kDropFunc) dealBubbleFunc(entry.get(), nullptr);
        ++i;
    }
    requestDropCheck();
}

void NewGameLayer::funcSpread(const FuncCall& call) {
    ItemBubble* bubble = call.bubble;
    std::vector<stRowCol> cells;
    logic->findAround(cells, bubble->getRC());
    std::string colour = call.other != nullptr ? call.other->infoRef().idStr : std::string();
    // The growth takes the shot's colour when that is a base colour. With no shot, or with a
    // special bubble as the shot, one random colour is drawn for all the new bubbles.
    if (call.other == nullptr || !LogicBubble::isBaseBubble(colour)) {
        colour = LogicBubble::getRandBubbleID();
        frog->addLimitID(colour);
    }
    for (const stRowCol& cell : cells) {
        if (logic->getBubble(cell) != nullptr) continue;
        ItemBubble* grown = createBubble(colour, cell);
        if (grown == nullptr) continue;
        boardNode->addChild(grown);
        grown->setPosition(bubble->getPosition());
        // The new bubble enters the grid when its action reaches the callback, not at creation. It
        // starts at the spreading bubble's place and slides to its cell.
        grown->runAction(engine::Sequence::create(
            {engine::DelayTime::create(0.0f),
             engine::CallFunc::create([this, grown, cell]() { logic->addBubble(grown, cell); }),
             engine::MoveTo::create(0.2f, logic->getPosByRowCol(cell))}));
    }
    // The spreading bubble is not cleared but turns into the same colour as its growth.
    bubble->setInfo(colour, true);
    if (Node* fx = playfx::playOnce("res/ef_bubble_clear_s_" + colour + ".csb", "ani", efBackNode, 0.7f)) {
        fx->setPosition(call.at);
    }
}

void NewGameLayer::funcPowerBomb(const FuncCall& call) {
    clearBubbles(call.bubble, call.other, skill5Level, 0, 3);
    requestDropCheck();
}

void NewGameLayer::funcBombAround(const FuncCall& call) {
    clearBubbles(call.bubble, call.other, Config::getBase("func_bomb_around"), 1, 1);
    requestDropCheck();
}

void NewGameLayer::funcBombAround1(const FuncCall& call) {
    clearBubbles(call.bubble, call.other, Config::getBase("func_bomb_around1"), 1, 1);
    requestDropCheck();
}

void NewGameLayer::funcBombRange5(const FuncCall& call) {
    clearBubbles(call.bubble, call.other, 5, 0, 3);
    requestDropCheck();
}

// This function acts on the shot instead of its own bubble, so it needs one. A shot marked
// kHitFuncOnClear is left alone.
void NewGameLayer::funcClearTarget(const FuncCall& call) {
    ItemBubble* other = call.other;
    if (other == nullptr || other->infoRef().hit == kHitFuncOnClear) return;
    other->setClearLv(0);
    runBubbleClear(other, -1);
    if (other->infoRef().drop == kDropFunc) dealBubbleFunc(other, nullptr);
    requestDropCheck();
}

void NewGameLayer::funcClearAll(const FuncCall& call) {
    runBubbleClear(call.bubble, -1);
    // The lowest bubble as last seen by the flight step; when it has left the grid
    // since, the grid's lowest now.
    ItemBubble* bottom = bottomBubble;
    if (bottom != nullptr && !logic->bubbleList.contains(bottom)) bottom = logic->findBottom();
    if (bottom == nullptr) return;
    // topRow can be negative, and the clamp keeps the sweep from asking for rows that do not
    // exist.
    const int from = std::max(topRow, 0);
    logic->clearList.clear();
    int k = 0;
    float t = 0.0f;
    const float step = static_cast<float>(Config::getBase("bubble_limit_clear_sub_time")) / 1000.0f;
    // Row numbers grow downward, so the sweep climbs from the lowest bubble to the top of the
    // view. The running number k becomes the clear level and sets the order. Forty bubbles at a
    // setting of 50 give a step of 0.05 seconds and a hold of 2 seconds. This loop runs no hit or
    // drop functions.
    for (int row = bottom->getRow(); row >= from; --row) {
        for (int col = 0; col < logic->columns; ++col) {
            ItemBubble* b = logic->getBubble(row, col);
            if (b == nullptr) continue;
            b->setClearLv(k);
            ++k;
            logic->clearList.pushBack(b);
            t += step;
        }
    }
    // The board holds still while the rows burst one bubble after another.
    const float savedDescent = descentSpeed;
    const float savedFast = fastSpeed;
    descentSpeed = 0.0f;
    fastSpeed = 0.0f;
    // Both speeds are captured by value, so the old descent comes back after the hold even though
    // the members are zero by then.
    runAction(playfx::callAfter(t, [this, savedDescent, savedFast]() {
        descentSpeed = savedDescent;
        fastSpeed = savedFast;
    }));
}

void NewGameLayer::funcRisingLine(const FuncCall& call) {
    Node* line = findUi("clear_line");
    Node* back = findUi("clear_back");
    Node* overLine = findUi("over_line");
    if (line != nullptr) {
        line->setVisible(true);
        line->runAction(engine::MoveBy::create(1.0f, Vec2(0.0f, 7.0f * logic->rowHeight)));
        if (overLine != nullptr) line->setPositionY(overLine->getPositionY());
    }
    playfx::setShown(back, true);
    runBubbleClear(call.bubble, -1);
}

// ---- the touch rule and the area clear -------------------------------------------------------

void NewGameLayer::dealBubbleHit(ItemBubble* bubble, ItemBubble* other) {
    // A touch counts for bubbles fixed on the board, not for ones already clearing, and a hit
    // value of 0 makes a bubble ignore touches. The null test comes first because dealBubbleFunc
    // asserts on null.
    if (bubble != nullptr && bubble->getState() == kBubbleFixed && bubble->infoRef().hit != 0) {
        dealBubbleFunc(bubble, other);
    }
}

// Shared by the bombs: it clears the bomb, gathers the area into the shared clear list, then
// filters that list. A chained bomb enters again and walks the same list from its start, and the
// hasFunc flag stops any function from running twice.
void NewGameLayer::clearBubbles(ItemBubble* bubble, ItemBubble* other, int range, int clearType, int clearLvPer) {
    RefPtr<ItemBubble> keep(bubble);
    bubble->setClearLvPer(clearLvPer);
    runBubbleClear(bubble, -1);

    RefVector<ItemBubble>& clearList = logic->clearList;
    RefVector<ItemBubble> area;
    // With a shot, the blast is centred on the shot's cell and uses the given range. Without one,
    // as in a chain, it is centred on the bomb and reaches 1, whatever range was passed.
    if (other != nullptr) {
        logic->findHitArounds(area, other->getRC(), 0, range);
        if (!clearList.contains(other)) clearList.pushBack(other);
        // The shot is the centre of the blast, so its hit level is 0 and the loop below gives it
        // clear level 0.
        other->setHitLv(0);
    } else {
        logic->findHitArounds(area, logic->getRowColByPos(bubble->getPosition()), 0, 1);
    }
    for (ItemBubble* b : area) b->setClearLvPer(clearLvPer);
    clearList.pushBack(area);

    // Rows above the view are spared; bubbles that ask for it run their function instead;
    // the rest burst ring by ring outward.
    for (std::size_t i = 0; i < clearList.size();) {
        // The reference is needed because erasing may drop the last one held elsewhere while the
        // entry's function still has to run.
        RefPtr<ItemBubble> entry(clearList[i]);
        if (entry->getRow() < topRow) {
            clearList.erase(i);
            continue;
        }
        if (entry->infoRef().hit == kHitFuncOnClear) {
            clearList.erase(i);
            dealBubbleFunc(entry.get(), nullptr);
            continue;
        }
        // The level and type are set before a drop function runs, so the entry is fully prepared
        // when a chained function walks the list.
        entry->setClearLv(entry->getHitLv());
        entry->setClearType(clearType);
        if (entry->infoRef().drop == kDropFunc) dealBubbleFunc(entry.get(), nullptr);
        ++i;
    }
}
