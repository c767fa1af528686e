// Records of the data tables and level files. Plain values: the tables hold
// them by value and every getter hands out a copy. The implicit copy and move
// operations work member by member; a default record is all zeros and empties.
#pragma once

#include <map>
#include <string>
#include <vector>

// A pair of floats; kept here so that the records need no engine header.
struct stPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct stItemInfo {
    std::string idStr;
    std::string nameStr;
    std::string name1Str;
    std::string desStr;
    std::string iconStr;
    int func = 0;
    int value = 0;
};

struct stRewardInfo {
    stItemInfo item;
    int count = 0;
};

struct stBubbleInfo {
    std::string idStr;
    std::string iconStr;
    std::string nameStr;
    std::string uiStr;
    std::string fzStr;
    std::string bombStr;
    std::string bombSoundStr;
    std::string twStr;
    int type = 0;
    int speed = 0;
    int score = 0;
    int own = 0;
    int hit = 0;
    int func = 0;
    int drop = 0;
    int track = 0;
    std::string variantStr;  // set at run time on a bubble's own copy
};

struct stCollectInfo {
    stBubbleInfo bubble;
    int count = 0;
};

struct stBossInfo {
    int hp = 0;
    int upBalls = 0;
    int upInterval = 0;
    std::string pic;
};

struct stLevelInfo {
    int id = 0;
    float downSpeedRatio = 0.0f;
    int initLines = 0;
    std::vector<std::string> waitBalls;
    std::vector<int> starScore;
    int winType = 0;
    std::map<int, std::vector<std::string>> balls;  // row -> cells, "0" is empty
    int shootNum = 0;
    int score = 0;
    float time = 0.0f;
    std::vector<stCollectInfo> collection;
    stBossInfo boss;
};

struct stTaskInfo {
    int id = 0;
    std::string iconStr;
    std::string desStr;
    int needType = 0;
    int num = 0;
    std::vector<stRewardInfo> rewards;
};

struct stAchieveInfo {
    int needType = 0;
    int level = 0;
    std::string iconStr;
    std::string desStr;
    int num = 0;
    std::vector<stRewardInfo> rewards;
};

struct stWeekInfo {
    int level = 0;
    int score = 0;
    std::vector<stRewardInfo> rewards;
};

struct stRoleInfo {
    int rate = 0;
    int lv = 0;
    int enchange = 0;
    int activeValue = 0;
    int passive = 0;
    double passiveScore = 0.0;
    std::string iconStr;
};

struct stFbInvite {
    int num = 0;
    std::vector<stRewardInfo> rewards;
};

struct stDailyInfo {
    int id = 0;
    std::string iconStr;
    std::vector<stRewardInfo> rewards;
};

struct stStartItemInfo {
    int type = 0;
    std::vector<stRewardInfo> items;
};

struct stGoodsInfo {
    std::string idStr;
    int type = 0;
    int payType = 0;
    int payPrice = 0;
    int payIndex = 0;
    int sort = 0;
    std::string iconStr;
    std::string desStr;
    std::string nameStr;
    std::vector<stRewardInfo> goods;
};

struct stNewbieInfo {
    int id = 0;
    float angle = 0.0f;
    std::string messStr;
    stPoint pos;
    stPoint size;
};

struct stTimeInfo {
    int id = 0;
    stRewardInfo reward;
    float time = 0.0f;
    int score = 0;
    int bubble = 0;
    int line = 0;
    int drop = 0;
    std::string bgStr;
};

struct stChaptersRewardInfo {
    int id = 0;
    int needStar = 0;
    std::vector<int> stages;
    std::vector<stRewardInfo> rewards;
};

struct stChaptersInfo {
    int id = 0;
    int collect = 0;
    int needChapters = 0;
    int drop = 0;
    int star = 0;
    std::string bgStr;
    std::string musicStr;
    std::string uiStr;
    std::string dialogStr;
    std::vector<int> stages;
    std::vector<std::vector<stChaptersRewardInfo>> rewards;
};

// A social friend received from the platform.
struct oFaceBookFriendInfo {
    std::string id;
    std::string name;
    std::string url;
};
