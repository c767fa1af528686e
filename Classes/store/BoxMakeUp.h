// The compensation of a player who arrives with a profile from before the first-run
// settings: granted when the box is created, shown until its OK. The coin balance is
// replaced by 300 per rank ("GameCenterRank") + 6000; diamonds rise by a tenth of the old
// coins + 10 per rank + 300.
#pragma once

#include "scene/DialogLayer.h"

class BoxMakeUp : public DialogLayer {
public:
    // The first argument is not used; coins is the balance when the box opens.
    static BoxMakeUp* create(int unused, int coins);
    using engine::Layer::init;
    virtual bool init(int unused, int coins);

    void sure(engine::Ref* sender);

protected:
    friend class engine::CreateAccess;
    BoxMakeUp() = default;

private:
    void grant(int rank, int coins);
};
