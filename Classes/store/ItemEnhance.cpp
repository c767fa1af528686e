// A skill row.
#include "store/ItemEnhance.h"

#include <algorithm>

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "model/User.h"
#include "scene/MapUi.h"
#include "store/BoxEnhance.h"
#include "store/BoxShop.h"
#include "store/Grants.h"
#include "store/ListRows.h"

namespace {

constexpr const char* kTag = "ItemEnhance";
constexpr const char* kMaxFrame = "role_icon_max.png";
constexpr const char* kMaxBadgeName = "max";
// The bomb range is stored as the range itself: its first table level is range 1.
constexpr int kBombRangePosition = 4;
// Skills 0-2 show their rate as a percentage.
constexpr int kLastPercentSkill = 2;
constexpr float kMaxBadgeShift = 14.0f;
constexpr float kMaxBadgeScale = 0.5f;

// Stored value minus this offset gives the table position. A bomb range never upgraded reads as 1
// and a skill never upgraded as 0, and both mean table position 0.
int storedOffset(int position) { return position == kBombRangePosition ? 1 : 0; }

}  // namespace

ItemEnhance* ItemEnhance::create(int position) { return engine::createAutoreleased<ItemEnhance>(position); }

bool ItemEnhance::init(int position) {
    if (!engine::Node::init()) return false;
    back = listrows::loadInto(this, kLayout);
    if (back == nullptr) return false;
    updateInfo(position);
    return true;
}

std::string ItemEnhance::settingKey(int position) { return mapui::format("Skill%d", position + 1); }

int ItemEnhance::storedLevel(int position) { return mapui::settings().getInt(settingKey(position), storedOffset(position)); }

// Looks the skill up with find, so asking for an unknown position does not add an empty entry to
// the table.
int ItemEnhance::levelCount(int position) {
    auto skill = Config::_enhanceInfo.find(position);
    return skill == Config::_enhanceInfo.end() ? 0 : static_cast<int>(skill->second.size());
}

// A bomb range stored as 3 gives c = 2. Another skill with 5 levels but stored as 7 is logged and
// shown at 4, its last position; the stored value itself is left as it is.
int ItemEnhance::levelPosition(int position) {
    const int levels = levelCount(position);
    const int c = storedLevel(position) - storedOffset(position);
    if (levels > 0 && (c < 0 || c > levels - 1)) {
        engine::logError(kTag, "skill %d stored at %d, outside its %d levels: shown at the nearest", position + 1,
                         storedLevel(position), levels);
    }
    // The inner max keeps the upper bound at 0 for a skill without levels, since std::clamp needs
    // a lower bound that does not exceed the upper one.
    return std::clamp(c, 0, std::max(levels - 1, 0));
}

// Can be run again after each upgrade of the same skill. It turns the name label and stars on and
// the cost and button off, but never the other way, so a row has to keep the position it was
// created with.
void ItemEnhance::updateInfo(int position) {
    const int levels = levelCount(position);
    const int c = levelPosition(position);
    const stRoleInfo* current = Config::getEnhance(position, c);
    if (current == nullptr) {
        engine::logError(kTag, "skill position %d has no level %d", position, c);
        return;
    }
    const bool atMax = c >= levels - 1;
    const stRoleInfo* next = atMax ? nullptr : Config::getEnhance(position, c + 1);

    Node* icon = mapui::child(back, "icon");
    mapui::setFrame(icon, current->iconStr);
    mapui::setVisible(mapui::child(back, mapui::format("txt_%d", position + 1)), true);

    Node* enhance = mapui::child(back, "enhance");
    Node* cost = mapui::child(enhance, "cost");
    if (next != nullptr) {
        // The price is kept in the record of the level being bought, not in that of the current
        // level.
        mapui::setText(cost, mapui::format("%d", next->enchange));
    } else {
        mapui::setVisible(cost, false);
        // The search by name keeps a repeated update at the top level from adding a second badge.
        if (icon != nullptr && enhance != nullptr && icon->getChildByName(kMaxBadgeName) == nullptr) {
            engine::Sprite* badge = engine::Sprite::create();
            mapui::setFrame(badge, kMaxFrame);
            badge->setName(kMaxBadgeName);
            badge->setScale(kMaxBadgeScale);
            badge->setPosition(enhance->getPosition() + engine::Vec2(kMaxBadgeShift, 0.0f));
            icon->addChild(badge);
        }
        mapui::setVisible(enhance, false);
    }

    const bool percent = position <= kLastPercentSkill;
    // Below the top the row shows the next level's rate: 15 reads "+15%" at position 1 and "+15"
    // at position 3. At the top it shows the current rate without the plus sign.
    const std::string text = next != nullptr ? mapui::format(percent ? "+%d%%" : "+%d", next->rate)
                                             : mapui::format(percent ? "%d%%" : "%d", current->rate);
    mapui::setText(mapui::child(back, "rate"), text);

    // The first level has no star, so L levels show L - 1 stars. With 5 levels and c = 2, stars 1
    // to 4 are visible, 1 and 2 in colour and 3 and 4 greyed.
    for (int j = 0; j <= levels - 2; ++j) {
        Node* star = mapui::child(back, mapui::format("star_%d", j + 1));
        mapui::setVisible(star, true);
        if (auto* sprite = dynamic_cast<engine::Sprite*>(star)) sprite->setGreyed(j >= c);
    }
}

void ItemEnhance::onEnchangeClick(engine::Ref*, int position) {
    mapui::playClick();
    const int levels = levelCount(position);
    const int c = levelPosition(position);
    // Level and price are worked out anew at each tap rather than taken from the row, and a tap at
    // the top level ends here without a charge.
    const stRoleInfo* next = c >= levels - 1 ? nullptr : Config::getEnhance(position, c + 1);
    if (next == nullptr) return;
    User* user = Config::getUser();
    if (user->getCoin() < next->enchange) {
        openShop();
        return;
    }
    // Turns the new table position back into the stored form: c = 2 is stored as 3 for most skills
    // and as 4 for the bomb range.
    const int stored = c + 1 + storedOffset(position);
    Config::showSDKInfo(kReportSkillUp, mapui::format("%d--%d", position + 1, stored));
    // The price is widened to 64 bits before the minus sign is applied, so the negation cannot
    // overflow.
    user->setCoin(Config::addSaturated(user->getCoin(), -int64_t{next->enchange}));
    mapui::settings().setInt(settingKey(position), stored);
    // Reads the level from the settings, so it has to come after the setInt above.
    updateInfo(position);
    grants::saveAndNotify();
}

void ItemEnhance::openShop() {
    BoxEnhance* dialog = listrows::enclosing<BoxEnhance>(this);
    if (dialog == nullptr) return;
    if (BoxShop* shop = BoxShop::create(BoxShop::kTabDiamond)) dialog->getRoot()->addChild(shop);
}
