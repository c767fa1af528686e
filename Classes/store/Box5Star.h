// The rating prompt: OK sends the player to the app's store page and ends the offer;
// closing it postpones the offer by six stage positions.
#pragma once

#include "scene/DialogLayer.h"

class Box5Star : public DialogLayer {
public:
    static constexpr int kPostpone = 6;
    static constexpr int kFirstStage = 8;

    static Box5Star* create();
    bool init() override;

    void sure(engine::Ref* sender);
    void exit(engine::Ref* sender);

protected:
    friend class engine::CreateAccess;
    Box5Star() = default;

private:
    void openStorePage();
    void postponeRatingPrompt();
};
