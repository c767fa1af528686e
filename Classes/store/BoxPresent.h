// The one-time gift: 3 each of "colour", "energy" and "f", taken with its OK.
#pragma once

#include "scene/DialogLayer.h"

class BoxPresent : public DialogLayer {
public:
    static constexpr int kEach = 3;

    static BoxPresent* create();
    bool init() override;

    void sure(engine::Ref* sender);

protected:
    friend class engine::CreateAccess;
    BoxPresent() = default;
};
