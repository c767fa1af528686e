// The boss's two notifications turned into play: bubbles spawned around it, and its defeat.
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "game/ItemBubble.h"
#include "game/ItemFrog.h"
#include "game/LogicBubble.h"
#include "game/NewGameLayer.h"
#include "model/User.h"

using engine::Node;
using engine::RefPtr;
using engine::Vec2;

void NewGameLayer::onBossBorn(engine::Ref* object) {
    auto* boss = dynamic_cast<ItemBubble*>(object);
    if (boss == nullptr) return;
    RefPtr<ItemBubble> keep(boss);
    const Vec2 from = boss->getPosition();

    std::vector<stRowCol> cells;
    logic->findBorns(cells, boss, levelInfo.boss.upBalls);
    for (const stRowCol& cell : cells) {
        ItemBubble* bubble = createBubble(LogicBubble::getRandBubbleID(), cell);
        if (bubble == nullptr) continue;
        boardNode->addChild(bubble);
        bubble->setPosition(from);
        bubble->runAction(engine::MoveTo::create(0.5f, logic->getPosByRowCol(cell)));
        frog->addLimitID(bubble->infoRef().idStr);
        // Placed at once: it counts while it is still flying in.
        logic->addBubble(bubble, cell);
    }
}

void NewGameLayer::onBossOver(engine::Ref* object) {
    auto* boss = dynamic_cast<ItemBubble*>(object);
    if (boss == nullptr) return;
    RefPtr<ItemBubble> keep(boss);

    // The boss goal's counter.
    if (auto* label = dynamic_cast<engine::Label*>(findUi("top/key_target/key_collect"))) label->setString("1");

    boss->setClearLv(0);
    runBubbleClear(boss, -1);
    user->setWin(1);
    levelDone = true;
}
