// The player profile: everything the game remembers about the player, the
// social friends of this run, a running clock, and the level in progress.
// Config owns the one instance (Config::getUser) and saves it whole.
#pragma once

#include <map>
#include <string>

#include "config/Records.h"
#include "engine/Ref.h"

// A plain data holder: scalar values go through virtual getter and setter pairs, per-id progress
// through maps. The whole-map getters return const references, so changes have to go through the
// by-id methods. The inline setters save nothing, so code that changes a value must also have the
// profile saved, as BoxFail::init does with Config::saveUserData after addTaskTypeNum.
class User : public engine::Ref {
public:
    static User* create(int saveNo);

    User();
    ~User() override;
    virtual bool init(int saveNo);

    // Scalar members, in a fixed virtual order. Setters store the value as
    // given: no range check, no side effect.
    virtual int getSaveNo() const { return saveNo; }
    virtual void setSaveNo(int v) { saveNo = v; }
    virtual int getCoin() const { return coin; }
    virtual void setCoin(int v) { coin = v; }
    virtual int getTaskStamp() const { return taskStamp; }
    virtual void setTaskStamp(int v) { taskStamp = v; }
    virtual int getSignStamp() const { return signStamp; }
    virtual void setSignStamp(int v) { signStamp = v; }
    virtual int getSignDay() const { return signDay; }
    virtual void setSignDay(int v) { signDay = v; }
    virtual int getInviteReward() const { return inviteReward; }
    virtual void setInviteReward(int v) { inviteReward = v; }
    virtual int getFristPay() const { return fristPay; }
    virtual void setFristPay(int v) { fristPay = v; }
    virtual int getNewbie() const { return newbie; }
    virtual void setNewbie(int v) { newbie = v; }
    virtual int getLimitMaxScore() const { return limitMaxScore; }
    virtual void setLimitMaxScore(int v) { limitMaxScore = v; }
    virtual int getTimeMaxScore() const { return timeMaxScore; }
    virtual void setTimeMaxScore(int v) { timeMaxScore = v; }
    virtual int getSeverStamp() const { return severStamp; }
    virtual void setSeverStamp(int v) { severStamp = v; }
    virtual int getDailyShowStamp() const { return dailyShowStamp; }
    virtual void setDailyShowStamp(int v) { dailyShowStamp = v; }
    virtual int getFirstInvitation() const { return firstInvitation; }
    virtual void setFirstInvitation(int v) { firstInvitation = v; }
    virtual int getRoleID() const { return roleID; }
    virtual void setRoleID(int v) { roleID = v; }
    virtual int getVitMax() const { return vitMax; }
    // Leaves the current stamina alone: with vit at 5, setting the cap to 3 still leaves vit at 5.
    virtual void setVitMax(int v) { vitMax = v; }
    virtual int getVitStamp() const { return vitStamp; }
    virtual void setVitStamp(int v) { vitStamp = v; }
    virtual int getFzRef() const { return fzRef; }
    virtual void setFzRef(int v) { fzRef = v; }
    virtual int getCurScore() const { return curScore; }
    virtual void setCurScore(int v) { curScore = v; }
    virtual int getStar() const { return star; }
    virtual void setStar(int v) { star = v; }
    virtual int getWin() const { return win; }
    virtual void setWin(int v) { win = v; }
    virtual int getCurChapters() const { return curChapters; }
    // Set this together with setCurStage before a level starts: neither setter touches the other,
    // and BoxFail reads both to reopen the map on the right chapter and stage.
    virtual void setCurChapters(int v) { curChapters = v; }
    virtual int getCurStage() const { return curStage; }
    virtual void setCurStage(int v) { curStage = v; }
    virtual int getCurRevive() const { return curRevive; }
    virtual void setCurRevive(int v) { curRevive = v; }
    virtual int getTimeID() const { return timeID; }
    virtual void setTimeID(int v) { timeID = v; }

    // Text and flag members (saved in the profile document).
    const std::string& getUserID() const { return userID; }
    // The getter returns a reference to the member, so text read through it earlier changes when
    // this runs. Copy the string to keep the old value.
    void setUserID(const std::string& v) { userID = v; }
    const std::string& getUserName() const { return userName; }
    void setUserName(const std::string& v) { userName = v; }
    const std::string& getUuid() const { return uuid; }
    void setUuid(const std::string& v) { uuid = v; }
    bool getUserCreate() const { return userCreate; }
    void setUserCreate(bool v) { userCreate = v; }
    // No setter exists; the clock is changed from inside the class only.
    double getServerClock() const { return serverClock; }

    // Per-id maps. Reading an absent id gives 0 and adds nothing.
    int getStageStar(int stage) const;
    // With 3 stars stored, a replay worth 1 leaves 3; with 1 stored, a replay worth 3 replaces it.
    void setStageStar(int stage, int stars);  // keeps the larger, absent counts as 0
    // The state setters from here to setDialogueState have no by-id getter. Readers look the id up
    // in the matching whole map with find(), since at() throws on an absent id.
    void setTaskState(int id, int v);
    void setPuzzleRewardState(int id, int v);
    void setPuzzleState(int id, int v);
    void setRewardState(int id, int v);
    void setDialogueState(int id, int v);
    int getTaskTypeNum(int type) const;
    void setTaskTypeNum(int type, int v);
    // BoxBottom::checkTask takes its counts from the engine settings, not from this map, so a
    // change here does not by itself light the task badge.
    void addTaskTypeNum(int type, int n);
    void setWeekMatchScore(int day, int v);
    void addWeekMatchScore(int day, int n);
    int getWeekMatchScore(int day) const;
    // Because the days stay listed, an empty weekMatchScoreMap() cannot serve as the sign of a
    // reset week.
    void clearWeekMatch();  // every score to 0; the days stay listed
    int getWeekAllScore() const;
    int getItemNum(const std::string& id) const;
    // The caller checks the balance first, as BoxGetTicket::buyTicket does with "dm": adding -15
    // to 10 would leave -5.
    void addItemNum(const std::string& id, int n);  // no bounds: spending passes n < 0
    // BoxBottom::openDailySign opens the sign-in dialog on state 0, so a day that was never stored
    // counts as not yet signed.
    int getSignState(int day) const;
    void setSignState(int day, int v);
    int getFbInviteNum() const;
    void setFbInvite(const std::string& id, int v);
    int getRoleLv(int role) const;
    // Order matters next to setVitMax: for role 2 this call replaces a cap set before it, while a
    // cap set after it stays.
    void setRoleLv(int role, int level);  // role 2 also recomputes the stamina cap
    int getTimeState(int id) const;
    void setTimeState(int id, int v);
    void addFaceBookFriendInfo(const oFaceBookFriendInfo& f);
    // Returns a copy, so editing the result does not change the stored friend.
    oFaceBookFriendInfo getFaceBookFriendInfo(int i) const;
    int getFaceBookFriendNum() const;

    // Whole maps, for the profile document.
    const std::map<int, int>& stageStarMap() const { return stageStar; }
    // These are views of the live maps, not snapshots: a later setter shows through them.
    // Inserting into a std::map keeps iterators valid, so a loop goes on, but it may meet the
    // newly added id.
    const std::map<int, int>& taskStateMap() const { return taskState; }
    const std::map<int, int>& taskTypeNumMap() const { return taskTypeNum; }
    const std::map<int, int>& puzzleRewardStateMap() const { return puzzleRewardState; }
    const std::map<int, int>& puzzleStateMap() const { return puzzleState; }
    const std::map<int, int>& weekMatchScoreMap() const { return weekMatchScore; }
    const std::map<std::string, int>& itemNumMap() const { return itemNum; }
    const std::map<int, int>& signStateMap() const { return signState; }
    const std::map<std::string, int>& fbInviteMap() const { return fbInvite; }
    const std::map<int, int>& rewardStateMap() const { return rewardState; }
    const std::map<int, int>& dialogueStateMap() const { return dialogueState; }
    const std::map<int, int>& roleLvMap() const { return roleLv; }
    const std::map<int, int>& timeStateMap() const { return timeState; }

    // Stamina: no cap and no floor; regeneration is the top bar's work.
    int getVit() const { return vit; }
    int setVit(int v);
    // At vit 4 with a cap of 5, adding 3 gives 7, and adding -1 at 0 gives -1. Code that spends
    // stamina has to compare with getVit() first.
    int addVit(int n);

    // The 1-second clock tick; a tick after a gap longer than 2 s is not counted.
    void onUpdate(float dt);
    // "E_SDK_PAY_CB" with a PayInfo, "E_SDK_INFO_CB" with an SDKInfo.
    void onSdkPayCB(engine::Ref* object);
    void onSDKInfoCB(engine::Ref* object);

    static constexpr const char* kTickKey = "User::onUpdate";

private:
    // A double still counts single seconds at values where a float no longer does: from 16777216
    // on, adding 1 to a float leaves it unchanged.
    double serverClock = 0.0;
    std::string userID;
    std::string userName;
    std::string uuid;
    bool userCreate = false;
    int saveNo = 0;
    int coin = 0;
    int taskStamp = 0;
    int signStamp = 0;
    int signDay = 0;
    int inviteReward = 0;
    int fristPay = 0;
    int newbie = 0;
    int limitMaxScore = 0;
    int timeMaxScore = 0;
    int severStamp = 0;
    int dailyShowStamp = 0;
    int firstInvitation = 0;
    std::map<int, int> stageStar;
    std::map<int, int> taskState;
    std::map<int, int> taskTypeNum;
    std::map<int, int> puzzleRewardState;
    std::map<int, int> puzzleState;
    std::map<int, int> weekMatchScore;
    std::map<std::string, int> itemNum;
    std::map<int, int> signState;
    std::map<std::string, int> fbInvite;
    std::map<int, int> rewardState;
    std::map<int, int> dialogueState;
    std::map<int, int> roleLv;
    std::map<int, int> timeState;
    // Has no whole-map getter, unlike the maps above. Code outside the class reaches the friends
    // one at a time, through getFaceBookFriendNum and getFaceBookFriendInfo.
    std::map<int, oFaceBookFriendInfo> faceBookFriendInfo;
    int roleID = 1;
    int vitMax = 5;
    int vitStamp = 0;
    // Starts below vitMax, so these initial values alone do not give a player full stamina.
    int vit = 1;
    int fzRef = 0;
    int curScore = 0;
    int star = 0;
    int win = 0;
    int curChapters = 0;
    int curStage = 1;
    int curRevive = 0;
    int timeID = 1;
};
