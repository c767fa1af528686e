// The process-wide game set-up of the benchmarks, made once: the sample content (or
// BUBBLE_CONTENT), stored settings in a temporary folder, the in-process Java side, the
// 23 sheets the loading scene registers and the tables as a launch loads them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "JavaStandIn.h"
#include "config/Config.h"
#include "engine/Clock.h"
#include "engine/FileLayer.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "engine/SpriteFrame.h"
#include "scene/LoadingScene.h"

namespace bench {

class GameEnv {
public:
    // `name` names the temporary settings folder (under $TMPDIR, default /tmp).
    explicit GameEnv(const std::string& name) {
        const char* content = std::getenv("BUBBLE_CONTENT");
        engine::FileLayer::instance().setRoot(content != nullptr && *content != '\0' ? content : BUBBLE_CONTENT_DIR);
        engine::FileLayer::instance().addSearchPath("gres");
        std::string pattern = (std::filesystem::temp_directory_path() / ("bubble-" + name + "-XXXXXX")).string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        const char* dir = mkdtemp(buf.data());
        dataDir_ = dir != nullptr ? dir : "";
        engine::Settings::instance().open(dataDir_.empty() ? "/tmp" : dataDir_);
        engine::Clock::setFixed(19700LL * 86400 + 1234);
        engine::Random::seed(11);
        standIn_.install();
        Config::_saveKey = "bench-profile-ky";
        for (const std::string& sheet : LoadingScene::sheetList()) {
            engine::SpriteFrameCache::instance().addSheet(sheet + ".plist");
        }
        Config::initLoading();
        Config::_isNewbie = false;
        Config::_isPlaySound = true;
        Config::_checkItem.clear();
    }
    ~GameEnv() {
        engine::SceneRunner::instance().reset();
        engine::AutoreleasePool::drain();
        standIn_.uninstall();
        engine::Settings::instance().close();
        std::error_code ec;
        if (!dataDir_.empty()) std::filesystem::remove_all(dataDir_, ec);
    }
    GameEnv(const GameEnv&) = delete;
    GameEnv& operator=(const GameEnv&) = delete;

    JavaStandIn& standIn() { return standIn_; }

private:
    JavaStandIn standIn_;
    std::string dataDir_;
};

}  // namespace bench
