/*
 * Registers one handler per bridge method with engine::JavaCall; each handler logs the call in a
 * shared State, then either returns text at once or queues a Config callback on the main-thread
 * queue. The scripting methods only change State, so they may be called before or after install().
 * Handlers and queued answers hold State weakly and look it up when they run, so neither keeps it
 * alive. Scripted values and logged calls outlast an uninstall.
 */
#include "JavaStandIn.h"

#include <cstdio>
#include <functional>
#include <utility>

#include "BuildSettings.h"
#include "config/Config.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Settings.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

namespace {

constexpr const char* kTag = "standin";
constexpr const char* kClass = BUBBLE_JAVA_BRIDGE_CLASS;

struct Method {
    const char* name;
    const char* signature;
};

// Registering and unregistering both need the exact name and signature pair, so both read it from
// here. "(II)V", for example, takes two ints and returns nothing. Names must stay unique, because
// removeMethod() stops at the first match.
constexpr Method kMethods[] = {
    {"showSDKPay", "(II)V"},
    {"showSDKAd", "(I)V"},
    {"getSDKMess", "(Ljava/lang/String;)Ljava/lang/String;"},
    {"showSDKMess", "(I)V"},
    {"showSDKInfo", "(ILjava/lang/String;)V"},
};

// A stable id from a text (FNV-1a), so a data folder keeps its device id.
std::string stableHash(const std::string& text) {
    uint64_t h = 1469598103934665603ULL;
    // Reading bytes as unsigned keeps values above 127 from being sign-extended into the high bits
    // of the hash.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    // Sixteen zero-padded hex digits plus the terminating NUL.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// A missing argument or one of another type reads as 0, which matches neither kActVideo nor
// kMessInvite, so such a call is logged but gets no answer.
int intArg(const std::vector<engine::JavaArg>& args, size_t i) {
    if (i < args.size()) {
        if (const int* v = std::get_if<int>(&args[i])) return *v;
    }
    return 0;
}

std::string stringArg(const std::vector<engine::JavaArg>& args, size_t i) {
    if (i < args.size()) {
        if (const std::string* v = std::get_if<std::string>(&args[i])) return *v;
    }
    return "";
}

// {"id": .., "name": .., "picture": {"data": {"url": ..}}}, as the platform sends a friend.
std::string friendJson(const JavaStandIn::Friend& f) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    w.StartObject();
    w.Key("id");
    w.String(f.id.c_str());
    w.Key("name");
    w.String(f.name.c_str());
    w.Key("picture");
    w.StartObject();
    w.Key("data");
    w.StartObject();
    w.Key("url");
    w.String(f.pictureURL.c_str());
    w.EndObject();
    w.EndObject();
    w.EndObject();
    return out.GetString();
}

}  // namespace

struct JavaStandIn::State {
    bool installed = false;
    std::vector<std::string> registered;  // method names
    std::vector<Call> calls;
    // A separate flag lets any time, 0 included, be set as the fixed one.
    bool fixedTime = false;
    int64_t time = 0;
    std::string deviceId;
    int payStatus = 1;
    int payDelayFrames = 1;
    int payAnswers = 1;
    bool advertAvailable = true;
    bool reportAdvertAtInstall = false;
    std::vector<Friend> friends;

    int advertState() const { return advertAvailable ? kAdvertReady : kAdvertNotReady; }
};

// Answers arrive in a later frame, as the platform's would.
void JavaStandIn::later(const std::weak_ptr<State>& weak, std::function<void()> fn) {
    engine::MainThreadQueue::post([weak, fn = std::move(fn)]() {
        // Checked when the answer is due, not when it is queued, so an uninstall in between drops
        // it.
        auto state = weak.lock();
        if (state && state->installed) fn();
    });
}

// Counts down by queuing itself again: frames = 3 queues with 2 left, then 1, then fn itself,
// three hops in all. Each hop goes through later(), so an uninstall midway ends the chain.
void JavaStandIn::laterFrames(const std::weak_ptr<State>& weak, int frames, std::function<void()> fn) {
    if (frames <= 1) {
        later(weak, std::move(fn));
        return;
    }
    // Without mutable the captured fn would be const and the move would copy it.
    later(weak, [weak, frames, fn = std::move(fn)]() mutable { laterFrames(weak, frames - 1, std::move(fn)); });
}

JavaStandIn::JavaStandIn() : state_(std::make_shared<State>()) {}

JavaStandIn::~JavaStandIn() { uninstall(); }

void JavaStandIn::install() {
    // Starting from a clean slate keeps a repeated install from listing names twice, and brings
    // back methods taken away by removeMethod().
    uninstall();
    std::weak_ptr<State> weak = state_;
    for (const Method& m : kMethods) {
        std::string name = m.name;
        std::string signature = m.signature;
        engine::JavaCall::registerInProcess(
            kClass, name, signature, [weak, name, signature](const std::vector<engine::JavaArg>& args) -> std::string {
                auto state = weak.lock();
                if (!state) return "";
                // Logged before any dispatch, so calls that get no answer, such as showSDKInfo,
                // still show up in calls().
                state->calls.push_back({name, signature, args});
                if (name == "showSDKPay") {
                    // Taken now, so a status scripted after the call doesn't alter answers already
                    // queued.
                    int status = state->payStatus;
                    int payIndex = intArg(args, 1);
                    for (int i = 0; i < state->payAnswers; ++i) {
                        // With a delay of 2 and 3 answers, the reports come after 2, 3 and 4
                        // frames.
                        laterFrames(weak, state->payDelayFrames + i,
                                    [status, payIndex]() { Config::onSdkPayCB(status, payIndex); });
                    }
                } else if (name == "showSDKAd") {
                    if (intArg(args, 0) == kActVideo) {
                        int code = state->advertAvailable ? kAdvertWatched : kAdvertNotReady;
                        later(weak, [code]() { Config::onSDKAdCB(code); });
                    }
                } else if (name == "showSDKMess") {
                    if (intArg(args, 0) == kMessInvite) {
                        std::string ids;
                        // The comma goes before every id but the first, giving "a,b,c". With no
                        // friends the report is still sent, with an empty list.
                        for (const Friend& f : state->friends) ids += (ids.empty() ? "" : ",") + f.id;
                        later(weak, [ids]() { Config::onSDKInfoCB(kInfoInvited, ids); });
                    }
                } else if (name == "getSDKMess") {
                    // The one method answered through its return value rather than a callback;
                    // unknown keys fall through to the empty string.
                    std::string key = stringArg(args, 0);
                    if (key == "1") {
                        return std::to_string(state->fixedTime ? state->time : engine::Clock::getEpochSeconds());
                    }
                    if (key == "2") {
                        if (!state->deviceId.empty()) return state->deviceId;
                        return "desktop-" + stableHash(engine::Settings::instance().getPath());
                    }
                }
                return "";
            });
        state_->registered.push_back(name);
    }
    state_->installed = true;
    if (state_->reportAdvertAtInstall) reportAdvertState();
}

// The registered list holds names only, so the table supplies the signatures. Methods already
// removed are off the list and are not unregistered again, and a second call does nothing.
void JavaStandIn::uninstall() {
    for (const Method& m : kMethods) {
        for (const std::string& name : state_->registered) {
            if (name == m.name) engine::JavaCall::unregisterInProcess(kClass, m.name, m.signature);
        }
    }
    state_->registered.clear();
    state_->installed = false;
}

bool JavaStandIn::installed() const { return state_->installed; }

void JavaStandIn::setTime(int64_t epochSeconds) {
    state_->fixedTime = true;
    state_->time = epochSeconds;
}

void JavaStandIn::useClockTime() { state_->fixedTime = false; }

void JavaStandIn::setDeviceId(const std::string& id) { state_->deviceId = id; }

// Must follow the same rule as the getSDKMess("2") branch so that tests see the id the game gets.
// The fallback changes with the settings path.
std::string JavaStandIn::deviceId() const {
    if (!state_->deviceId.empty()) return state_->deviceId;
    return "desktop-" + stableHash(engine::Settings::instance().getPath());
}

void JavaStandIn::setPayStatus(int status) { state_->payStatus = status; }

void JavaStandIn::scriptPay(int status, int delayFrames, int answers) {
    state_->payStatus = status;
    // Out-of-range values are clamped: a delay of 0 becomes 1 and -2 answers become 0.
    state_->payDelayFrames = delayFrames < 1 ? 1 : delayFrames;
    state_->payAnswers = answers < 0 ? 0 : answers;
}

void JavaStandIn::setAdvertAvailable(bool available) { state_->advertAvailable = available; }

void JavaStandIn::setReportAdvertAtInstall(bool report) { state_->reportAdvertAtInstall = report; }

void JavaStandIn::reportAdvertState() {
    // The code is fixed here, so a later setAdvertAvailable() doesn't change a report under way.
    int code = state_->advertState();
    later(state_, [code]() { Config::onSDKAdCB(code); });
}

void JavaStandIn::setFriends(std::vector<Friend> friends) { state_->friends = std::move(friends); }

void JavaStandIn::reportFriends() {
    std::vector<std::string> messages;
    for (const Friend& f : state_->friends) messages.push_back(friendJson(f));
    // One queued function sends everything, so the clear comes before the first friend and the
    // list order holds. The messages are built beforehand, so a later setFriends() has no effect
    // on them.
    later(state_, [messages]() {
        Config::onSDKInfoCB(kInfoFriendsClear, "");
        for (const std::string& message : messages) Config::onSDKInfoCB(kInfoFriend, message);
    });
}

void JavaStandIn::removeMethod(const std::string& method) {
    for (const Method& m : kMethods) {
        if (method != m.name) continue;
        engine::JavaCall::unregisterInProcess(kClass, m.name, m.signature);
        auto& names = state_->registered;
        for (auto it = names.begin(); it != names.end();) {
            // erase() returns the next valid position, so the loop header must not advance the
            // iterator itself.
            it = (*it == method) ? names.erase(it) : it + 1;
        }
        return;
    }
    engine::logWarn(kTag, "no bridge method \"%s\" to remove", method.c_str());
}

// Refers to the live log, which grows with further calls and is emptied by clearCalls(); callsTo()
// returns copies instead.
const std::vector<JavaStandIn::Call>& JavaStandIn::calls() const { return state_->calls; }

std::vector<JavaStandIn::Call> JavaStandIn::callsTo(const std::string& method) const {
    std::vector<Call> out;
    for (const Call& c : state_->calls) {
        if (c.method == method) out.push_back(c);
    }
    return out;
}

void JavaStandIn::clearCalls() { state_->calls.clear(); }
