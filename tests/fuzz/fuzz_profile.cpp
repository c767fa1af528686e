// The stored profile: the first byte chooses a deciphered document (enciphered here with
// the build's key, as a save would) or raw stored bytes, as a damaged store holds them.
#include "BuildSettings.h"
#include "FuzzSupport.h"
#include "config/Config.h"
#include "engine/Settings.h"
#include "model/User.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::scratchRoot();
    Config::resetForTests();
    Config::_saveKey = BUBBLE_PROFILE_KEY;
    const std::string body = fuzz::text(data + 1, size - 1);
    auto& settings = engine::Settings::instance();
    settings.clearAll();
    settings.setString("res0", (data[0] & 1) != 0 ? Config::xxtea_encrypt(body, Config::_saveKey) : body);
    if (User* user = Config::getUser()) {
        user->addItemNum("dm", 1);
        Config::saveUserData(true);
    }
    Config::destroyUser();
    return 0;
}
