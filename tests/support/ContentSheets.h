// The 23 sprite sheets of the sample content, registered the way the loading
// scene does it, for tests that load layouts naming sheet frames.
#pragma once

#include <string>
#include <vector>

#include "engine/SpriteFrame.h"

namespace contentsheets {

// In the loading scene's order; each name + ".png" and + ".plist".
inline const std::vector<std::string>& names() {
    static const std::vector<std::string> all = {
        "gres/font/shangchengziti_0", "gres/img/ani_bird",  "gres/img/ani_cloud",    "gres/img/ani_common",
        "gres/img/ani_map",           "gres/img/ani_kivra", "gres/img/bt_common",    "gres/img/bt_pause",
        "gres/img/bt_polt",           "gres/img/bt_review", "gres/img/bt_start",     "gres/img/bt_start_tips",
        "gres/img/dialog",            "gres/img/common",    "gres/img/effect",       "gres/img/evaluate",
        "gres/img/friend",            "gres/img/menu",      "gres/img/package",      "gres/img/role",
        "gres/img/shop",              "gres/img/sign_task", "gres/img/stage"};
    return all;
}

// Registers every sheet (the file layer must point at the content); returns the
// names of those that did not load.
inline std::vector<std::string> registerAll() {
    std::vector<std::string> failed;
    for (const std::string& name : names()) {
        if (!engine::SpriteFrameCache::instance().addSheet(name + ".plist")) failed.push_back(name);
    }
    return failed;
}

}  // namespace contentsheets
