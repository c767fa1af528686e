// One bubble on screen: its kind record, life-cycle state, grid cell, the levels the
// grid searches write on it, the bubbles a flying shot no longer collides with, and the
// extra data of the boss, the dye bubble and the cycling bubble. Its look is the layout
// "res/<ui_str>.csb" of its record.
#pragma once

#include <string>

#include "config/Records.h"
#include "engine/Fwd.h"
#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "game/BubbleTypes.h"
#include "game/GameTypes.h"

class ItemBubble : public engine::Node {
public:
    // Anchor (0.5, 0.5), state kBubbleNone. Null when initialisation fails.
    static ItemBubble* create();
    bool init() override;
    ~ItemBubble() override;

    // ---- accessors
    virtual engine::Sprite* getSprite() const { return sprite; }
    virtual void setSprite(engine::Sprite* const& v) { sprite = v; }
    virtual stBubbleInfo getInfo() const { return info; }
    virtual eBubbleState getState() const { return state; }
    virtual int getRow() const { return row; }
    virtual void setRow(const int& v) { row = v; }
    virtual int getColumn() const { return column; }
    virtual void setColumn(const int& v) { column = v; }
    virtual int getClearLvPer() const { return clearLvPer; }
    virtual void setClearLvPer(const int& v) { clearLvPer = v; }
    virtual int getClearLv() const { return clearLv; }
    virtual void setClearLv(const int& v) { clearLv = v; }
    virtual int getHitLv() const { return hitLv; }
    virtual void setHitLv(const int& v) { hitLv = v; }
    virtual engine::Vec2 getSpeed() const { return speed; }
    virtual void setSpeed(const engine::Vec2& v) { speed = v; }
    virtual int getClearType() const { return clearType; }
    virtual void setClearType(const int& v) { clearType = v; }
    virtual stBossInfo getBossInfo() const { return bossInfo; }
    virtual int getHP() const { return hp; }
    virtual float getBornTime() const { return bornTime; }
    virtual void setBornTime(const float& v) { bornTime = v; }
    virtual const engine::RefVector<ItemBubble>& getIgnoreHits() const { return ignoreHits; }
    virtual void setIgnoreHits(const engine::RefVector<ItemBubble>& v) { ignoreHits = v; }
    virtual std::string getDyeID() const { return dyeID; }
    virtual void setDyeID(const std::string& v) { dyeID = v; }
    virtual bool getHasFunc() const { return hasFunc; }
    virtual void setHasFunc(const bool& v) { hasFunc = v; }
    virtual int getCollectID() const { return collectID; }

    // The record without a copy (searches read it often).
    const stBubbleInfo& infoRef() const { return info; }
    // Root of the bubble's layout (null when it has none).
    engine::Node* getUiNode() const { return uiNode.get(); }
    engine::Timeline* getBossTimeline() const { return bossTimeline.get(); }
    bool isBossAttacking() const { return bossAttacking; }

    // ---- kind and state
    // Gives the bubble a kind; an id missing from the bubble table becomes "n".
    void setInfo(const std::string& id, bool stopActions);
    void setState(eBubbleState s);
    // False when either class is kTypeNoMatch; true when either is kTypeWildcard;
    // otherwise the classes are equal.
    bool isSame(int type) const;
    bool isSame(const ItemBubble* other) const;
    // Score of this bubble's burst: the record's score, or computed when it is -1.
    int getClearScore() const;
    stRowCol getRC() const { return stRowCol(row, column); }
    void addIgnoreHit(ItemBubble* bubble);

    // ---- special kinds
    // Boss: hit points, hp bar, countdown label and idle animation.
    void setBossInfo(const stBossInfo& b);
    // The first hit posts "E_BOSS_BORN" and starts the countdown; hp below 1 posts
    // "E_BOSS_OVER" (once); both with this bubble as object.
    void addHP(int delta);
    // Cycling bubble "h": shows collection id n (0..4).
    void setCollectID(int n);
    // Random bird artwork of a collection bubble.
    void changeItemSpriteFrameName();

    // Timer keys on the bubble.
    static const char* const kBossCountdownKey;
    static const char* const kCycleKey;

protected:
    friend class engine::CreateAccess;
    ItemBubble() = default;

    engine::Sprite* sprite = nullptr;
    stBubbleInfo info;
    eBubbleState state = kBubbleNone;
    int row = 0;
    int column = 0;
    int clearLvPer = 0;
    int clearLv = 0;
    int hitLv = 0;
    engine::Vec2 speed;
    int clearType = 0;
    stBossInfo bossInfo;
    int hp = 0;
    float bornTime = 0.0f;
    engine::RefVector<ItemBubble> ignoreHits;
    std::string dyeID;
    bool hasFunc = false;
    int collectID = 0;
    engine::RefPtr<engine::Node> uiNode;
    engine::RefPtr<engine::Timeline> bossTimeline;
    bool bossAttacking = false;

private:
    // Loads a layout as uiNode, adds it and takes the size of its "back". False (logged)
    // when the file cannot be loaded: the bubble then keeps no artwork and its size.
    bool loadUiNode(const std::string& file);
    void stopTimers();
    void bossCountdown(float dt);
    void cycleStep();
    void showBornTime();
    void playBossIdle();
    bool bossOverPosted = false;
};
