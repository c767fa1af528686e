// An achievement row.
#include "store/ItemAchieve.h"

#include <algorithm>

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "scene/MapUi.h"
#include "store/Grants.h"

namespace {

constexpr const char* kTag = "ItemAchieve";

}  // namespace

ItemAchieve* ItemAchieve::create(int id) { return engine::createAutoreleased<ItemAchieve>(id); }

bool ItemAchieve::init(int id) {
    if (!engine::Node::init() || !loadRow(kLayout)) return false;
    idx = id;
    updateInfo();
    return true;
}

std::string ItemAchieve::levelKey(int id) { return mapui::format("Achieve_%dLv", id); }

// Null covers both an id absent from the table and one with an empty level map, so callers may use
// begin() on the result.
const std::map<int, stAchieveInfo>* ItemAchieve::levels() const {
    auto it = Config::_achieveConfig.find(idx);
    return it == Config::_achieveConfig.end() || it->second.empty() ? nullptr : &it->second;
}

void ItemAchieve::updateInfo() {
    const std::map<int, stAchieveInfo>* all = levels();
    if (all == nullptr) {
        engine::logError(kTag, "achievement %d has no levels", idx);
        return;
    }
    // The number of levels doubles as the key of the last one, so the table's levels have to be
    // numbered 1 to N without a gap.
    const int last = static_cast<int>(all->size());
    const int claimed = mapui::settings().getInt(levelKey(idx), 0);
    // With 3 levels and 1 claimed, level 2 is shown. With all 3 claimed, min(4, 3) keeps level 3
    // on the row, and showDone below marks it.
    auto shown = all->find(std::min(claimed + 1, last));
    if (shown == all->end()) {
        engine::logError(kTag, "achievement %d lacks level %d", idx, std::min(claimed + 1, last));
        return;
    }
    const stAchieveInfo& level = shown->second;
    // The icon comes from the first level whichever level is shown; text, rewards and target come
    // from the shown one.
    mapui::setFrame(mapui::child(back, "icon"), all->begin()->second.iconStr);
    mapui::setText(mapui::child(back, "word"), level.desStr);
    showFirstCount(level.rewards);
    if (!level.rewards.empty()) showIcon("reward_icon", level.rewards.front().item.iconStr, 0.5f);
    showProgress(counter(level.needType), level.num);
    if (claimed >= last) showDone();
}

void ItemAchieve::onSureClick(engine::Ref*, bool claimIt) {
    mapui::playClick();
    if (claimIt) {
        claim();
    } else {
        goToPlay(false);
    }
}

void ItemAchieve::claim() {
    const std::map<int, stAchieveInfo>* all = levels();
    if (all == nullptr) return;
    const int last = static_cast<int>(all->size());
    const int claimed = mapui::settings().getInt(levelKey(idx), 0);
    auto next = all->find(claimed + 1);
    // The end() test has to stand before the counter test, which reads through the iterator. With
    // level 1 claimed and a target of 30 for level 2, a counter of 29 is refused and 30 is
    // accepted.
    if (claimed >= last || next == all->end() || counter(next->second.needType) < next->second.num) {
        engine::logInfo(kTag, "achievement %d level %d is not claimable now", idx, claimed + 1);
        return;
    }
    // Holds a reference to the row until the method returns, so it outlives whatever the calls
    // below do to the dialog.
    engine::RefPtr<ItemAchieve> keep(this);
    const std::vector<stRewardInfo> rewards = next->second.rewards;
    // Saved with the grant, so a claimed level never loses its rewards.
    grants::grantAndSave(rewards);
    showRewards(rewards);
    setSurePicture(kGoPicture);
    mapui::settings().setInt(levelKey(idx), claimed + 1);
    if (claimed + 1 >= last) showDone();
    Config::showSDKInfo(kReportAchieve, mapui::format("%d_%d", idx, claimed + 1));
    // Has to follow the setInt above, because it reads the claimed level back from the settings to
    // pick the next one to show.
    updateInfo();
}
