// Static game-wide state: the data tables, the effect-node pools, the profile,
// the game rules, the utilities, the profile cipher and the platform bridge.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/Records.h"
#include "engine/Fwd.h"
#include "engine/Geometry.h"
#include "engine/Ref.h"

class User;

// Game type passed to the level-play scene.
enum eGameType {
    kGameStory = 0,
    kGameTime = 2,
};

// Action codes of Config::showSDKAd.
enum eSDKAdAction {
    kActVideo = 1500,
    kActLogout = 1600,
    kActItemBought = 1800,  // + kind: 0 "light", 1 "colour", 2 "energy"
    kActTutorialDone = 1990,
    kActTimeMatchStart = 1994,
    kActLogin = 1995,
    kActGuestStart = 1996,
    kActShare = 1999,
};

// Report codes of Config::showSDKInfo.
enum eSDKReport {
    kReportAchieve = 980,
    kReportDailyTask = 990,
    kReportFirstClear = 996,
    kReportStartItems = 997,
    kReportBestStars = 998,
    kReportSkillUp = 999,
    kReportGoodsBought = 1000,
};

// Request codes of Config::showSDKMess and Config::getSDKMess.
enum eSDKMess {
    kMessTime = 1,
    kMessDeviceId = 2,
    kMessInvite = 3,
};

// Advert results carried by "E_SDK_AD_CB".
enum eAdResult {
    kAdWatched = 108,
    kAdReady = 109,
    kAdNotReady = 110,
};

// Types carried by "E_SDK_INFO_CB".
enum eInfoType {
    kInfoFriend = 1,
    kInfoFriendsClear = 2,
    kInfoInvited = 3,
    kInfoShared = 5,
};

class Config {
public:
    Config() = delete;

    // ---- tables -------------------------------------------------------
    static std::map<std::string, int> _baseConfig;
    static std::map<int, int> _reviveConfig;
    static std::map<std::string, stItemInfo> _itemConfig;
    static std::map<int, std::map<int, stAchieveInfo>> _achieveConfig;
    static std::map<int, std::map<int, stWeekInfo>> _weekConfig;
    static std::map<int, std::map<int, stRoleInfo>> _enhanceInfo;
    static std::map<int, stTaskInfo> _taskConfig;
    static std::map<int, stFbInvite> _inviteConfig;
    static std::map<std::string, stBubbleInfo> _bubbleConfig;
    static std::map<int, stLevelInfo> _levelInfoConfig;
    static std::map<int, stDailyInfo> _dailyConfig;
    static std::map<int, stStartItemInfo> _startItemConfig;
    static std::map<std::string, stGoodsInfo> _goodsConfig;
    static std::map<int, stNewbieInfo> _newbieConfig;
    static std::map<int, stTimeInfo> _timeConfig;
    static std::map<int, std::vector<stChaptersRewardInfo>> _chaptersRewardConfig;
    static std::map<int, stChaptersInfo> _chaptersInfoConfig;
    static std::map<int, std::vector<stRoleInfo>> _roleConfig;  // no data file: always empty

    // Effect-node pools by effect file name ("ef_score1.csb", ...).
    static std::map<std::string, engine::RefVector<engine::Node>> m_efNodes;

    // ---- game-wide flags ----------------------------------------------
    static std::vector<stItemInfo> _checkItem;  // pre-level item selection
    static bool _isPlaySound;
    static bool _isNewbie;
    static bool _isLoginFb;
    static int _drop_num;
    static int _weekend;
    static int _saveNo;
    static std::string _saveKey;
    static User* _pUser;

    // ---- loading ------------------------------------------------------
    static void initLoading();
    static void fillEfNodeVec();
    // Step 4 of the loading sequence: every table and the level files, in order.
    static void loadTables();
    // One loader per data file under "gres/dat/". A missing or broken file is
    // logged and leaves its table as it was; bad elements are skipped.
    static void loadBaseTable();
    static void loadReviveTable();
    static void loadItemTable();
    static void loadAchieveTable();
    static void loadWeekTable();
    static void loadEnhanceTable();
    static void loadTaskTable();
    static void loadInviteTable();
    static void loadBubbleTable();
    static void loadDailyTable();
    static void loadStartItemTable();
    static void loadGoodsTable();
    static void loadNewbieTable();
    static void loadTimeTable();
    static void loadChaptersRewardTable();
    static void loadChaptersTable();
    // Level files: ids 1..200, 10000..10009, 20000.
    static std::vector<int> levelIds();
    static void loadLevels();
    static void loadLevel(int id);
    // Empties every table and effect pool, puts the flags (and the profile key)
    // back to their process-start values and drops the profile.
    static void resetForTests();

    // ---- getters (copies; absent keys give the default record) ---------
    static int getBase(const std::string& key);
    static stItemInfo getItem(const std::string& id);
    static stBubbleInfo getBubble(const std::string& id);
    static stGoodsInfo getGoods(const std::string& id);
    static std::vector<stChaptersRewardInfo> getChaptersReward(int id);
    static stChaptersInfo getChapters(int id);
    static stLevelInfo getLevel(int id);
    static stNewbieInfo getNewbie(int id);
    static stDailyInfo getDaily(int id);
    static stFbInvite getInvite(int index);
    static stTimeInfo getTime(int id);

    // ---- game rules ---------------------------------------------------
    static int getChaptersStar(int chapter);
    static bool isChaptersLock(int chapter);
    static int getCurStageID();
    static int getLastStageID(int chapter);
    static int getStageIndex(int stage);
    static int getLastStageIndex(int stage);
    static int getChaptersID(int stage);
    static int getReviveCoin(int n);
    static stGoodsInfo getGoodsByPayIndex(int payIndex);
    // The skill-enhance record of a position at a level; null when the table lacks it.
    // Never writes the table.
    static const stRoleInfo* getEnhance(int position, int level);
    // Counts n more of a daily task or achievement type.
    static void addTaskCount(int type, int n = 1);
    static std::string taskKey(int type);
    static stRoleInfo getRole(int role, int level);
    static stRoleInfo getRole(int role);
    static int getPassive(int role);
    static double getPassiveScore();

    // ---- utilities ----------------------------------------------------
    static engine::Vec2 convertPosTo(engine::Node* node, engine::Node* target);
    static float angle(const engine::Vec2& a, const engine::Vec2& b);
    static float range(const engine::Vec2& a, const engine::Vec2& b);
    static engine::SpriteFrame* safeSpriteFrame(const std::string& name);
    static int getTimeStamp();
    static int getTodayTime();
    static std::string int2str(int n);
    static void split(const std::string& text, const std::string& separator, std::vector<std::string>& out);
    // Scores, coins, stars and counts come from tables, level files and the stored profile,
    // which can hold any int: their sums stop at the ends of the int range instead of
    // overflowing. Each argument is taken as an int (a difference passes -int64_t{b}).
    static int addSaturated(int64_t a, int64_t b) {
        const int64_t sum = std::clamp<int64_t>(a, INT_MIN, INT_MAX) + std::clamp<int64_t>(b, INT_MIN, INT_MAX);
        return static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
    }
    // A computed value taken to int the same way, truncated toward zero; NaN gives 0.
    static int toIntSaturated(double v) {
        if (std::isnan(v)) return 0;
        if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
        if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
        return static_cast<int>(v);
    }

    // ---- profile cipher -----------------------------------------------
    // Byte forms: the result is malloc'ed, followed by one uncounted zero
    // byte; the caller frees it. Decipher returns null (and *outLen 0) on failure.
    static unsigned char* xxtea_encrypt(const unsigned char* data, uint32_t dataLen, const unsigned char* key,
                                        uint32_t keyLen, uint32_t* outLen);
    static unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t dataLen, const unsigned char* key,
                                        uint32_t keyLen, uint32_t* outLen);
    static std::string base64_encode(const unsigned char* data, uint32_t len);
    static std::string base64_decode(const std::string& text);  // "" when it fails
    // False when a character before the first '?' is outside the alphabet.
    static bool base64_decode(const std::string& text, std::string& out);
    static std::string xxtea_encrypt(const std::string& text, const std::string& key);
    static std::string xxtea_decrypt(const std::string& stored, const std::string& key);
    // The build's alphabet: 64 distinct printable characters, no '?'.
    static const std::string& base64Alphabet();
    static bool checkBase64Alphabet(const std::string& alphabet);

    // ---- profile document ---------------------------------------------
    static User* getUser();
    static void destroyUser();
    static void readUserData();
    static void saveUserData(bool all);

    // ---- first run ----------------------------------------------------
    static void initFirstRun();

    // ---- platform bridge ----------------------------------------------
    static void showSDKPay(int price, int payIndex);
    static void showSDKAd(int code);
    static std::string getSDKMess(int key);
    static void showSDKMess(int code);
    static void showSDKInfo(int code, const std::string& text);
    static void onSdkPayCB(int status, int payIndex);
    static void onSDKAdCB(int code);
    static void onSDKInfoCB(int type, const std::string& data);
    // True once for each rewarded video asked for with showSDKAd(kActVideo): the
    // watched report (108) that answers it. A 108 nobody asked for pays nothing.
    static bool takeWatchedVideo();

private:
    static bool _videoPending;
};
