// Any data table: the first byte picks the table, the rest is its file.
#include <utility>

#include "FuzzSupport.h"
#include "config/Config.h"

namespace {

// Each run overwrites one table file under the scratch root, resets Config, then calls the loader
// paired with that file name. The input's first byte indexes this array, so reordering or
// inserting entries changes which table a saved input reaches.
const std::pair<const char*, void (*)()> kTables[] = {
    {"base_config.dat", Config::loadBaseTable},
    {"revive_config.dat", Config::loadReviveTable},
    {"item_config.dat", Config::loadItemTable},
    {"achieve.dat", Config::loadAchieveTable},
    {"week.dat", Config::loadWeekTable},
    {"role_enhance.dat", Config::loadEnhanceTable},
    {"task_config.dat", Config::loadTaskTable},
    {"fbinvite_config.dat", Config::loadInviteTable},
    {"bubble_config.dat", Config::loadBubbleTable},
    {"daily_config.dat", Config::loadDailyTable},
    {"start_item_config.dat", Config::loadStartItemTable},
    {"shop_config.dat", Config::loadGoodsTable},
    {"newbie_config.dat", Config::loadNewbieTable},
    {"time_config.dat", Config::loadTimeTable},
    {"chapter_reward_config.dat", Config::loadChaptersRewardTable},
    {"chapter_config.dat", Config::loadChaptersTable},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte, and size - 1 below would wrap.
    if (size == 0) return 0;
    // With 16 entries, a first byte of 18 gives 18 % 16 = 2, which is item_config.dat.
    const auto& table = kTables[data[0] % (sizeof kTables / sizeof kTables[0])];
    fuzz::writeInput(std::string("gres/dat/") + table.first, data + 1, size - 1);
    Config::resetForTests();
    table.second();
    return 0;
}
