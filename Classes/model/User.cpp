/*
 * Keeps the player's state for one save slot: plain values reset by init and maps keyed by stage,
 * task, day, role or item. Reads of a missing entry give 0 or an empty record, and additions go
 * through Config::addSaturated. Beside these calls, three sources change the state on their own: a
 * tick each second, payment results and SDK messages. Their callbacks hold a raw pointer to the
 * user, so the destructor takes all three back.
 */
#include "model/User.h"


#include <rapidjson/document.h>

#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/SceneRunner.h"
#include "engine/Scheduler.h"

namespace {

constexpr const char* kTag = "User";

// Uses find and not the index operator, so a read never adds an entry and works on a const map.
int lookup(const std::map<int, int>& m, int id) {
    auto it = m.find(id);
    return it == m.end() ? 0 : it->second;
}

}  // namespace

User* User::create(int saveNo) { return engine::createAutoreleased<User>(saveNo); }

User::User() {
    auto& center = engine::NotificationCenter::instance();
    center.addObserver(this, "E_SDK_PAY_CB", [this](engine::Ref* object) { onSdkPayCB(object); });
    center.addObserver(this, "E_SDK_INFO_CB", [this](engine::Ref* object) { onSDKInfoCB(object); });
}

User::~User() {
    auto& center = engine::NotificationCenter::instance();
    center.removeObserver(this, "E_SDK_PAY_CB");
    center.removeObserver(this, "E_SDK_INFO_CB");
    // The tick is registered under this key and owner in init, and the same pair is needed to
    // remove it.
    engine::SceneRunner::instance().getScheduler().unschedule(kTickKey, this);
}

// Sets the starting values for a slot and starts the one-second tick. The maps are not touched
// here. The energy starts at 1 although its maximum is 5.
bool User::init(int slot) {
    userName = "";
    userCreate = false;
    serverClock = 0.0;
    setSaveNo(slot);
    setCoin(0);
    setTimeID(1);
    setSignStamp(0);
    setSignDay(0);
    setCurStage(1);
    setFristPay(0);
    setRoleID(1);
    setNewbie(0);
    setVitMax(5);
    setVitStamp(0);
    setFirstInvitation(0);
    setInviteReward(0);
    setLimitMaxScore(0);
    setTimeMaxScore(0);
    setDailyShowStamp(0);
    setSeverStamp(0);
    vit = 1;
    engine::SceneRunner::instance().getScheduler().schedule([this](float dt) { onUpdate(dt); }, this, 1.0f,
                                                         false, kTickKey);
    return true;
}

int User::getStageStar(int stage) const { return lookup(stageStar, stage); }

// Keeps the best result: after 3 stars, a replay with 2 changes nothing.
void User::setStageStar(int stage, int stars) {
    int& stored = stageStar[stage];  // a new entry starts at 0
    if (stars > stored) stored = stars;
}

void User::setTaskState(int id, int v) { taskState[id] = v; }
void User::setPuzzleRewardState(int id, int v) { puzzleRewardState[id] = v; }
void User::setPuzzleState(int id, int v) { puzzleState[id] = v; }
void User::setRewardState(int id, int v) { rewardState[id] = v; }
void User::setDialogueState(int id, int v) { dialogueState[id] = v; }

int User::getTaskTypeNum(int type) const { return lookup(taskTypeNum, type); }
void User::setTaskTypeNum(int type, int v) { taskTypeNum[type] = v; }
void User::addTaskTypeNum(int type, int n) {
    int& count = taskTypeNum[type];
    count = Config::addSaturated(count, n);
}

void User::setWeekMatchScore(int day, int v) { weekMatchScore[day] = v; }
void User::addWeekMatchScore(int day, int n) {
    int& score = weekMatchScore[day];
    score = Config::addSaturated(score, n);
}
int User::getWeekMatchScore(int day) const { return lookup(weekMatchScore, day); }

// The days stay in the map with a score of 0; only their values are reset.
void User::clearWeekMatch() {
    for (auto& entry : weekMatchScore) entry.second = 0;
}

int User::getWeekAllScore() const {
    int sum = 0;
    for (const auto& entry : weekMatchScore) sum = Config::addSaturated(sum, entry.second);
    return sum;
}

int User::getItemNum(const std::string& id) const {
    auto it = itemNum.find(id);
    return it == itemNum.end() ? 0 : it->second;
}

void User::addItemNum(const std::string& id, int n) {
    int& count = itemNum[id];
    count = Config::addSaturated(count, n);
}

int User::getSignState(int day) const { return lookup(signState, day); }
void User::setSignState(int day, int v) { signState[day] = v; }

// Counts distinct ids, since setting the same id again only replaces its value.
int User::getFbInviteNum() const { return static_cast<int>(fbInvite.size()); }
void User::setFbInvite(const std::string& id, int v) { fbInvite[id] = v; }

int User::getRoleLv(int role) const { return lookup(roleLv, role); }

void User::setRoleLv(int role, int level) {
    roleLv[role] = level;
    // Role 2 carries the energy maximum, so setting its level recomputes the base value plus
    // passive 2.
    if (role == 2) setVitMax(Config::addSaturated(Config::getBase("vit_max"), Config::getPassive(2)));
}

int User::getTimeState(int id) const { return lookup(timeState, id); }
void User::setTimeState(int id, int v) { timeState[id] = v; }

// The current size is the next key, so friends are numbered 0, 1, 2 in order of arrival. That
// leaves no gaps as long as entries are only removed all together, as onSDKInfoCB does.
void User::addFaceBookFriendInfo(const oFaceBookFriendInfo& f) {
    faceBookFriendInfo[static_cast<int>(faceBookFriendInfo.size())] = f;
}

oFaceBookFriendInfo User::getFaceBookFriendInfo(int i) const {
    auto it = faceBookFriendInfo.find(i);
    return it == faceBookFriendInfo.end() ? oFaceBookFriendInfo() : it->second;
}

int User::getFaceBookFriendNum() const { return static_cast<int>(faceBookFriendInfo.size()); }

// Stores the value as given; neither this nor addVit limits it to the maximum.
int User::setVit(int v) {
    vit = v;
    return vit;
}

int User::addVit(int n) {
    vit = Config::addSaturated(vit, n);
    return vit;
}

// A tick longer than two seconds is dropped whole: a gap of 2.5 adds nothing to the clock.
// Fractions are kept in serverClock and cut only for the stamp, so two ticks of 1.5 give 3 and not
// 2.
void User::onUpdate(float dt) {
    if (dt > 2.0f) return;
    serverClock += static_cast<double>(dt);
    setSeverStamp(static_cast<int>(serverClock));
}

void User::onSdkPayCB(engine::Ref* object) {
    auto* pay = dynamic_cast<PayInfo*>(object);
    if (pay == nullptr) {
        engine::logError(kTag, "E_SDK_PAY_CB without a payment result");
        return;
    }
    // Any status but 0 sets the first-payment flag, and only 1 and 2 save. The flag comes first so
    // that it is already set when the save runs.
    if (pay->status != 0 && getFristPay() == 0) setFristPay(1);
    if (pay->status == 1 || pay->status == 2) Config::saveUserData(true);
}

// A clear message empties the friend list and each friend message adds one entry; other types are
// ignored. A friend is added only when id, name and picture url are all strings, so no half-filled
// entry gets in.
void User::onSDKInfoCB(engine::Ref* object) {
    auto* info = dynamic_cast<SDKInfo*>(object);
    if (info == nullptr) {
        engine::logError(kTag, "E_SDK_INFO_CB without a message");
        return;
    }
    if (info->type == kInfoFriendsClear) {
        faceBookFriendInfo.clear();
        return;
    }
    if (info->type != kInfoFriend) return;

    // One friend: {"id": "...", "name": "...", "picture": {"data": {"url": "..."}}}.
    rapidjson::Document doc;
    // The iterative parser keeps its state off the call stack, so deep nesting does not use it up.
    doc.Parse<rapidjson::kParseIterativeFlag>(info->data.c_str(), info->data.size());
    const char* problem = nullptr;
    // Each test relies on the ones before it: RapidJSON's index operator requires an object and a
    // member that exists.
    if (doc.HasParseError() || !doc.IsObject()) {
        problem = "not a JSON object";
    } else if (!doc.HasMember("id") || !doc["id"].IsString()) {
        problem = "no string \"id\"";
    } else if (!doc.HasMember("name") || !doc["name"].IsString()) {
        problem = "no string \"name\"";
    } else {
        // Points into doc, so the text is copied out before doc goes away.
        const rapidjson::Value* url = nullptr;
        if (doc.HasMember("picture") && doc["picture"].IsObject()) {
            const auto& picture = doc["picture"];
            if (picture.HasMember("data") && picture["data"].IsObject()) {
                const auto& data = picture["data"];
                if (data.HasMember("url") && data["url"].IsString()) url = &data["url"];
            }
        }
        if (url == nullptr) {
            problem = "no string \"picture\".\"data\".\"url\"";
        } else {
            oFaceBookFriendInfo f;
            // Copied with its length, so a zero character inside the text does not cut it short.
            f.id.assign(doc["id"].GetString(), doc["id"].GetStringLength());
            f.name.assign(doc["name"].GetString(), doc["name"].GetStringLength());
            f.url.assign(url->GetString(), url->GetStringLength());
            addFaceBookFriendInfo(f);
            return;
        }
    }
    // Reached only with a problem set, because a complete friend has already returned.
    engine::logError(kTag, "friend message ignored (%s): %s", problem, info->data.c_str());
}
