// Sells one in-level power-up for diamonds while a level is paused under it. Short of
// diamonds, it opens the shop's recharge tab above itself. The level's pause ends when the
// box closes ("CancelPause"), not at a press: a shop opened from here keeps it paused.
#pragma once

#include <string>

#include "scene/DialogLayer.h"

class BoxBuyItem : public DialogLayer {
public:
    static constexpr int kExit = -1;
    static constexpr int kKinds = 3;

    // Kinds 0 "light", 1 "colour", 2 "energy"; null for any other kind.
    static BoxBuyItem* create(int kind);
    using engine::Layer::init;
    bool init(int kind);

    // "exit" with kExit, "btn_ok" with the box's kind.
    void buyClick(engine::Ref* sender, int kind);
    // "CloseLayer": a reward list was confirmed; the carried item id says whose.
    void closeLayer(engine::Ref* object);

    int getKind() const { return kind_; }
    int getPrice() const { return price_; }
    static std::string itemOf(int kind);
    static std::string goodsOf(int kind);

protected:
    friend class engine::CreateAccess;
    BoxBuyItem() = default;

private:
    void buy();
    // Ends the level's pause and removes the box; once.
    void finish();

    int kind_ = 0;
    int price_ = 0;
};
