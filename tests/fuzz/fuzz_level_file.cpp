// A level file as the loader reads it, then the level's derived values.
#include "FuzzSupport.h"
#include "config/Config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeInput("gres/levels/1.json", data, size);
    Config::_levelInfoConfig.clear();
    Config::loadLevel(1);
    const stLevelInfo level = Config::getLevel(1);
    (void)Config::getStageIndex(level.id);
    return 0;
}
