// In-process stand-in for the app's Java side, for the desktop host and tests:
// it registers the bridge class's static methods with the engine's Java call
// facility (used when no VM is present) and answers through the same native
// callbacks the real app uses, a frame later. Tests script it and read what
// the game asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/JavaCall.h"

class JavaStandIn {
public:
    struct Call {
        std::string method;
        std::string signature;
        std::vector<engine::JavaArg> args;
    };

    JavaStandIn();
    ~JavaStandIn();  // uninstalls
    JavaStandIn(const JavaStandIn&) = delete;
    JavaStandIn& operator=(const JavaStandIn&) = delete;

    // Registers the methods (replacing any earlier registration of them). When
    // setReportAdvertAtInstall(true), the advert state is reported a frame later.
    void install();
    void uninstall();  // removes the methods this stand-in registered
    bool installed() const;

    // ---- scripting ----
    // getSDKMess("1"): this time instead of engine::Clock::getEpochSeconds().
    void setTime(int64_t epochSeconds);
    void useClockTime();
    // getSDKMess("2"); by default "desktop-" + a hash of the settings path.
    void setDeviceId(const std::string& id);
    std::string deviceId() const;
    // Status that showSDKPay reports: 1 paid (default), 0 refused, ...
    void setPayStatus(int status);
    // How showSDKPay is answered: `answers` reports (0: none at all), the first
    // `delayFrames` frames later (at least 1), each further one a frame after the last.
    void scriptPay(int status, int delayFrames, int answers);
    // With no advert, showSDKAd(1500) and the advert report answer 110.
    void setAdvertAvailable(bool available);
    void setReportAdvertAtInstall(bool report);
    // Reports 109 (or 110 without an advert) a frame later.
    void reportAdvertState();
    // Friends of the social network. reportFriends() sends them as the platform does after
    // a login, a frame later: a type-2 message (clear), then one type-1 message each.
    // showSDKMess(3) (the invitation) answers a frame later with a type-3 report naming
    // every friend as invited.
    struct Friend {
        std::string id;
        std::string name;
        std::string pictureURL;
    };
    void setFriends(std::vector<Friend> friends);
    void reportFriends();
    // Takes one method away, as an app whose bridge class lacks it.
    void removeMethod(const std::string& method);

    // ---- what the game asked for ----
    const std::vector<Call>& calls() const;
    std::vector<Call> callsTo(const std::string& method) const;
    void clearCalls();

    static constexpr int kAdvertReady = 109;
    static constexpr int kAdvertNotReady = 110;
    static constexpr int kAdvertWatched = 108;
    static constexpr int kActVideo = 1500;
    static constexpr int kMessInvite = 3;

private:
    struct State;
    // Runs fn in a later frame unless this stand-in is gone or uninstalled by then.
    static void later(const std::weak_ptr<State>& weak, std::function<void()> fn);
    static void laterFrames(const std::weak_ptr<State>& weak, int frames, std::function<void()> fn);
    std::shared_ptr<State> state_;
};
