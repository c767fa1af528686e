// The launcher at the bottom of the screen: the current bubble (shot next) and the
// next one, a two-entry queue of colours, the launch arm, the swap, the cooldown after
// a shot, and the aiming guide (a row of dots that stops at the first bubble it meets
// and, with the aiming-guide item, reflects off the side walls).
#pragma once

#include <string>
#include <vector>

#include "engine/Fwd.h"
#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "game/ItemBubble.h"
#include "game/LogicBubble.h"

class ItemFrog : public engine::Node {
public:
    // Tag of the launcher's bubble moves (the deal and the swap).
    static constexpr int kMoveTag = 100;
    static constexpr int kDefaultFzNum = 40;

    // Loads "res/item_frog.csb"; null when that fails.
    static ItemFrog* create(int type);
    using engine::Node::init;
    virtual bool init(int kind);
    ~ItemFrog() override;

    // ---- accessors
    virtual float getTimeCD() const { return timeCD; }
    virtual void setTimeCD(const float& v) { timeCD = v; }
    virtual ItemBubble* getCurBubble() const { return curBubble; }
    virtual void setCurBubble(ItemBubble* const& v) { curBubble = v; }
    virtual ItemBubble* getReadyBubble() const { return readyBubble; }
    virtual void setReadyBubble(ItemBubble* const& v) { readyBubble = v; }
    virtual int getFzNum() const { return fzNum; }
    virtual int getType() const { return type; }
    virtual LogicBubble* getLogic() const { return logic.get(); }
    virtual void setLogic(LogicBubble* const& v) { logic = v; }
    virtual std::vector<std::string> getLimits() const { return limits; }
    virtual void setLimits(const std::vector<std::string>& v) { limits = v; }
    virtual bool getShoot() const { return shoot; }
    virtual void setShoot(const bool& v) { shoot = v; }
    virtual bool getShowFZ() const { return showFZ; }
    virtual void setShowFZ(const bool& v) { showFZ = v; }

    // Read-only views for the layer and tests.
    const std::vector<std::string>& getBubbleQueue() const { return bubbleQueue; }
    const engine::RefVector<engine::Sprite>& getFzDots() const { return fzDots; }
    engine::Node* getFrogRoot() const { return frogRoot; }
    engine::Node* getFrogBack() const { return frogBack; }
    float getBoxLeft() const { return boxLeft; }
    float getBoxRight() const { return boxRight; }
    float getFzPhase() const { return fzPhase; }

    // ---- launch arm
    // Rotation of "launch" in degrees, clockwise, 0 straight up.
    void setFrogRotate(float angle);
    float getFrogRotate() const;
    // The "ready" node: the launch point and parent of the current bubble.
    engine::Node* getCurBubbleBack() const;

    // ---- queue
    // Fills the queue (padded with random colours to two), dresses both bubbles and
    // starts the guide drawing.
    void initBubble(const std::vector<std::string>& ids);
    // After a shot: drops entry 0, refills one id (board-weighted when `weighted`),
    // re-dresses both bubbles, slides them in and blocks shooting for timeCD seconds.
    void nextBubble(engine::Node* node, const engine::RefVector<ItemBubble>& bubbles, float yLimit, bool weighted);
    // Swaps the current and the next bubble; blocks shooting for 0.2 s.
    void changeBubble();
    // Entry index becomes id (appended when index is past the end).
    void replaceBubble(const std::string& id, int index);
    // Every queue entry that is not a base colour becomes a random base colour.
    void clearInBase();

    // ---- allowed colours
    void addLimitID(const std::string& id);
    // The colour left the board: it is no longer dealt, and queue entries of it are
    // dealt again.
    void clearLimitID(const std::string& id);
    // A uniform entry of the allowed colours, or a uniform base colour without any.
    std::string getRandID() const;
    // Weighted by the board's bubbles below yLimit when colours are allowed, else uniform.
    std::string getRandID(engine::Node* node, const engine::RefVector<ItemBubble>& bubbles, float yLimit) const;

    // ---- aiming guide
    // Walls from a world point (the screen's top-right corner).
    void setBox(const engine::Vec2& p);
    void setFzNum(int n);
    // Guide drawing (started by initBubble).
    void update(float dt) override;

protected:
    friend class engine::CreateAccess;
    ItemFrog() = default;

    float timeCD = 0.0f;
    ItemBubble* curBubble = nullptr;
    ItemBubble* readyBubble = nullptr;
    int fzNum = 0;
    int type = 0;
    engine::RefPtr<LogicBubble> logic;
    std::vector<std::string> limits;
    bool shoot = false;
    bool showFZ = false;
    engine::Node* frogRoot = nullptr;
    engine::Node* frogBack = nullptr;
    std::vector<std::string> bubbleQueue;
    engine::RefVector<engine::Sprite> fzDots;
    float boxLeft = 0.0f;
    float boxRight = 0.0f;
    float fzPhase = 0.0f;

private:
    engine::Node* slot(const char* name) const;
    // Blocks shooting for the given time (an action on the launcher).
    void lockShoot(float seconds);
    void redress(int index, bool stopActions);
};
