// The skill dialog.
#include "store/BoxEnhance.h"

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/Widget.h"
#include "scene/MapUi.h"
#include "store/ItemEnhance.h"
#include "store/ListRows.h"

namespace {

constexpr const char* kTag = "BoxEnhance";
constexpr float kListWidth = 230.0f;
// Sets the scroll height per skill: 5 skills give 500. The rows themselves are placed by their own
// content height.
constexpr float kRowStep = 100.0f;
// Where a row stands before it slides in.
constexpr float kRowX = 510.0f;
// Row tags: the skill position plus this.
constexpr int kRowTagBase = 100;

}  // namespace

BoxEnhance* BoxEnhance::create() { return engine::createAutoreleased<BoxEnhance>(); }

bool BoxEnhance::init() {
    if (!engine::Layer::init() || !loadLayout(kLayout)) return false;
    addCharacter(mapui::child(getRoot(), "cover"), "res/ani_kivra_momo_1.csb", engine::Vec2(420.0f, 1360.0f), 0.6f);
    playOpening(50);
    bindButton("exit", [this](engine::Ref* sender) { exitClick(sender); });

    auto* list = dynamic_cast<engine::ScrollView*>(mapui::child(getBack(), "sv"));
    // Without the list the dialog still opens, empty but with a working exit button.
    if (list == nullptr) return true;
    const int skills = static_cast<int>(Config::_enhanceInfo.size());
    list->setInnerContainerSize(engine::Size(kListWidth, kRowStep * static_cast<float>(skills)));
    list->jumpToTop();
    // Read back from the container so that rows hang from its actual top. At height 500 with rows
    // 100 high, row 0 stands at y 400 and row 4 at y 0.
    const float height = list->getInnerContainer()->getContentSize().height;
    for (int i = 0; i < skills; ++i) {
        if (ItemEnhance::levelCount(i) == 0) {
            engine::logError(kTag, "skill position %d has no levels: no row", i);
            // The skipped position still uses up its index, so later rows keep their tags and
            // places and a gap is left here.
            continue;
        }
        ItemEnhance* row = ItemEnhance::create(i);
        if (row == nullptr) continue;
        list->addChild(row, 0, kRowTagBase + i);
        row->setPosition(engine::Vec2(kRowX, height - static_cast<float>(i + 1) * row->getContentSize().height));
        listrows::slideIn(row, i);
        // Bound here because the row's handler needs the skill position along with the sender.
        mapui::bind(mapui::child(row->getBack(), "enhance"),
                    [row, i](engine::Ref* sender) { row->onEnchangeClick(sender, i); });
    }
    return true;
}

ItemEnhance* BoxEnhance::getRow(int position) const {
    auto* list = dynamic_cast<engine::ScrollView*>(mapui::optionalChild(getBack(), "sv"));
    // Position 2 is looked up as tag 102. A position that got no row has no such tag and gives
    // null.
    return list == nullptr ? nullptr : dynamic_cast<ItemEnhance*>(list->getChildByTag(kRowTagBase + position));
}

void BoxEnhance::exitClick(engine::Ref*) {
    if (isClosing()) return;
    mapui::playClick();
    // The rows are hidden before the closing frames start.
    mapui::setVisible(mapui::child(getBack(), "sv"), false);
    close(100, 130);
    leaveCharacters();
}
