// Rules over the chapter table and the player's stage stars, the revive
// price, goods by pay index and the role lookups.
#include <string>

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "model/User.h"

namespace {

// Answers questions about progress and prices by joining Config's tables with the current player's
// stars and role levels. The chapter walks follow std::map order, that is ascending chapter id,
// and within a chapter the order of its stage list. A stage with zero stars counts as not yet
// passed. Everything is computed anew on each call, so the tables have to be loaded first, and
// most lookups answer a missing record with a neutral value.
const char* const kTag = "config";

int starsOf(const stChaptersInfo& chapter) {
    User* user = Config::getUser();
    int sum = 0;
    for (int stage : chapter.stages) {
        sum = Config::addSaturated(sum, user->getStageStar(stage));
    }
    return sum;
}

}  // namespace

int Config::getChaptersStar(int chapter) {
    auto it = _chaptersInfoConfig.find(chapter);
    return it == _chaptersInfoConfig.end() ? 0 : starsOf(it->second);
}

// Compares the stars earned in the required chapter with the star count this chapter asks for:
// with a need of 10, 9 stars keep it locked and 10 open it. An unknown chapter, no requirement, or
// a requirement naming an unknown chapter all count as open.
bool Config::isChaptersLock(int chapter) {
    auto it = _chaptersInfoConfig.find(chapter);
    if (it == _chaptersInfoConfig.end()) {
        return false;
    }
    const int need = it->second.needChapters;
    if (need == 0) {
        return false;
    }
    auto prev = _chaptersInfoConfig.find(need);
    if (prev == _chaptersInfoConfig.end()) {
        return false;
    }
    return starsOf(prev->second) < it->second.star;
}

// Finds the first stage without stars, stopping at the first locked chapter. With chapters {10,
// 11} and {20} and stars only on 10 it gives 11; with stars on all three it gives 20, the last one
// reached. It gives -1 when no open chapter has a stage.
int Config::getCurStageID() {
    int result = -1;
    for (const auto& entry : _chaptersInfoConfig) {
        if (isChaptersLock(entry.first)) {
            break;
        }
        for (int stage : entry.second.stages) {
            result = stage;
            if (getUser()->getStageStar(stage) == 0) {
                return stage;
            }
        }
    }
    return result;
}

// Gives the first stage without stars in this chapter; -1 means either an unknown chapter or one
// with stars on every stage.
int Config::getLastStageID(int chapter) {
    auto it = _chaptersInfoConfig.find(chapter);
    if (it == _chaptersInfoConfig.end()) {
        return -1;
    }
    for (int stage : it->second.stages) {
        if (getUser()->getStageStar(stage) == 0) {
            return stage;
        }
    }
    return -1;
}

// Position within its own chapter, from 0. An unknown stage also gives 0, so the result does not
// prove that the stage exists.
int Config::getStageIndex(int stage) {
    for (const auto& entry : _chaptersInfoConfig) {
        const std::vector<int>& stages = entry.second.stages;
        for (size_t i = 0; i < stages.size(); ++i) {
            if (stages[i] == stage) {
                return static_cast<int>(i);
            }
        }
    }
    return 0;
}

// Position across all chapters, from 1: with {10, 11} and {20}, stage 20 gives 3. Here 0 does mean
// unknown.
int Config::getLastStageIndex(int stage) {
    int count = 0;
    for (const auto& entry : _chaptersInfoConfig) {
        for (int s : entry.second.stages) {
            ++count;
            if (s == stage) {
                return count;
            }
        }
    }
    return 0;
}

// Falls back to chapter 1, which also covers the -1 that getCurStageID() may return.
int Config::getChaptersID(int stage) {
    for (const auto& entry : _chaptersInfoConfig) {
        for (int s : entry.second.stages) {
            if (s == stage) {
                return entry.first;
            }
        }
    }
    return 1;
}

// A number without its own row costs what the highest row says: with rows 1 and 2 priced 5 and 10,
// n = 7 costs 10.
int Config::getReviveCoin(int n) {
    auto it = _reviveConfig.find(n);
    if (it != _reviveConfig.end()) {
        return it->second;
    }
    if (_reviveConfig.empty()) {
        engine::logError(kTag, "getReviveCoin(%d): the revive table is empty", n);
        return 0;
    }
    return _reviveConfig.rbegin()->second;
}

stGoodsInfo Config::getGoodsByPayIndex(int payIndex) {
    for (const auto& entry : _goodsConfig) {
        if (entry.second.payIndex == payIndex) {
            return entry.second;
        }
    }
    return stGoodsInfo();
}

// Points into the table itself, so it is valid only until that record is replaced or the table
// cleared.
const stRoleInfo* Config::getEnhance(int position, int level) {
    auto byPosition = _enhanceInfo.find(position);
    if (byPosition == _enhanceInfo.end()) return nullptr;
    auto record = byPosition->second.find(level);
    return record == byPosition->second.end() ? nullptr : &record->second;
}

std::string Config::taskKey(int type) { return "Task_" + std::to_string(type); }

void Config::addTaskCount(int type, int n) {
    engine::Settings& settings = engine::Settings::instance();
    const std::string key = taskKey(type);
    settings.setInt(key, addSaturated(settings.getInt(key, 0), n));
}

// The level is a direct index from 0 into the role's list; anything outside gives a default
// record.
stRoleInfo Config::getRole(int role, int level) {
    auto it = _roleConfig.find(role);
    if (it == _roleConfig.end() || level < 0 || static_cast<size_t>(level) >= it->second.size()) {
        return stRoleInfo();
    }
    return it->second[static_cast<size_t>(level)];
}

stRoleInfo Config::getRole(int role) { return getRole(role, getUser()->getRoleLv(role)); }

// A role at level 0 contributes nothing, even though its list may hold a record at index 0.
int Config::getPassive(int role) {
    if (getUser()->getRoleLv(role) <= 0) {
        return 0;
    }
    return getRole(role).passive;
}

double Config::getPassiveScore() {
    double sum = 0.0;
    for (int role = 1; role <= 5; ++role) {
        if (getUser()->getRoleLv(role) > 0) {
            sum += getRole(role).passiveScore;
        }
    }
    return sum;
}
