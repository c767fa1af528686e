// The social pages: one button for the maker's page and one for the game's; the first
// visit of each pays a one-time coin bonus (its "gold" badge shows until then).
#pragma once

#include <string>

#include "scene/DialogLayer.h"

class BoxFb : public DialogLayer {
public:
    static constexpr int kVisitBonus = 200;

    static BoxFb* create();
    bool init() override;

    void zembrakClick(engine::Ref* sender);
    void kivraClick(engine::Ref* sender);
    void exit(engine::Ref* sender);

protected:
    friend class engine::CreateAccess;
    BoxFb() = default;

private:
    // Pays the page's bonus once (flag stored under key), then opens the page.
    void visit(bool& paid, const char* key, const std::string& button, const char* url);

    bool zembrakPaid_ = false;
    bool kivraPaid_ = false;
};
