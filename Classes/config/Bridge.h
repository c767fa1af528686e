// Payloads of the platform callbacks' notifications.
#pragma once

#include <string>

#include "engine/Ref.h"

// "E_SDK_PAY_CB": a payment (or social login) result. The reward list also
// sends it with "CloseLayer", carrying an item id in text.
class PayInfo : public engine::Ref {
public:
    static PayInfo* create();
    bool init() { return true; }

    std::string text;
    int status = 0;
    int payIndex = 0;
};

// "E_SDK_INFO_CB": a platform message of a given type.
class SDKInfo : public engine::Ref {
public:
    static SDKInfo* create();
    bool init() { return true; }

    int type = 0;
    std::string data;
};
