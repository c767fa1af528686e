// The web addresses the social and rating dialogs open, and the one way they open them:
// the application's browser service (recorded, and printed, by a headless host).
#pragma once

#include <string>

namespace webpages {

// The maker's page on the social network.
constexpr const char* kMakerPage = "https://www.facebook.com/zembrak";
// The game's own page on the social network.
constexpr const char* kGamePage = "https://www.facebook.com/kivra";
// The game's listing in the app store.
constexpr const char* kStorePage = "market://details?id=org.bubblegame.app";

// False (logged) when there is no application object to ask.
bool open(const std::string& url);

}  // namespace webpages
