/*
 * Keeps the settings and the life cycle of a particle system. create() copies its settings from a
 * property list that is parsed once per path, and update() then runs two clocks: one for the time
 * spent emitting, and one for the time since emission stopped. When the second has outlasted the
 * longest-lived particle the system is finished, and it can remove itself from its parent.
 * resetSystem() starts the cycle again.
 */
#include "engine/Particle.h"

#include <cmath>

#include <map>
#include <memory>

#include "Plist.h"
#include "engine/FileLayer.h"
#include "engine/Log.h"

namespace engine {

namespace {

const char* const kTag = "particle";

// The defaults are what a system gets when its file cannot be read: a duration of -1 never runs
// out, and loaded stays false.
struct ParticleFile {
    bool loaded = false;
    float duration = -1.0f;
    int positionType = 0;
    float life = 1.0f;
    float lifeVar = 0.0f;
    int maxParticles = 0;
    BlendFunc blend;
    std::string texture;
};

// Parsed once per path; failures too, so twenty pooled copies log a missing file once.
std::map<std::string, std::shared_ptr<const ParticleFile>>& fileCache() {
    static std::map<std::string, std::shared_ptr<const ParticleFile>> cache;
    return cache;
}

std::shared_ptr<const ParticleFile> loadFile(const std::string& path) {
    auto& cache = fileCache();
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;

    auto def = std::make_shared<ParticleFile>();
    const std::string text = FileLayer::instance().readBytes(path);
    plist::Value root;
    std::string error;
    // An unreadable file and an empty one look the same here, so both are reported as not found.
    if (text.empty()) {
        logError(kTag, "particle file \"%s\" not found; an endless system is used", path.c_str());
    } else if (!plist::parse(text, root, error) || !root.isDict()) {
        // When the text parses but its top level is no dictionary, parse() leaves the error empty,
        // hence the second message.
        logError(kTag, "particle file \"%s\": %s; an endless system is used", path.c_str(),
                 error.empty() ? "the top level is not a dictionary" : error.c_str());
    } else {
        def->loaded = true;
        auto number = [&root](const char* key, double fallback) {
            const plist::Value* v = root.find(key);
            return v ? v->asNumber(fallback) : fallback;
        };
        // A number outside the range its field holds is logged and brought inside: casting
        // it as it stands would be undefined (a negative count made an enormous unsigned).
        auto ranged = [&number, &path](const char* key, double fallback, double lo, double hi) {
            const double v = number(key, fallback);
            if (v >= lo && v <= hi) return v;
            // Not a number fails both comparisons and ends up at the lower bound.
            const double used = v > hi ? hi : lo;
            logError(kTag, "particle file \"%s\": %s %g is outside %g..%g; %g used", path.c_str(), key, v, lo, hi,
                     used);
            return used;
        };
        constexpr double kLongest = 1.0e6;  // seconds
        def->duration = static_cast<float>(ranged("duration", -1.0, -1.0, kLongest));
        // The range is one wider than the valid 0 to 2 on each side, so a bad value is not clamped
        // into a valid type. 7 becomes 3, which the next test rejects, and type 0 stays.
        const int type = static_cast<int>(ranged("positionType", 0, -1.0, 3.0));
        if (type < 0 || type > 2)
            logWarn(kTag, "particle file \"%s\": positionType %d unknown; free used", path.c_str(), type);
        else
            def->positionType = type;
        def->life = static_cast<float>(ranged("particleLifespan", 1.0, 0.0, kLongest));
        // A negative variance counts by its size, because update() adds it to the life span to get
        // the longest possible life.
        def->lifeVar = static_cast<float>(std::fabs(ranged("particleLifespanVariance", 0.0, -kLongest, kLongest)));
        def->maxParticles = static_cast<int>(ranged("maxParticles", 0, 0.0, 100000.0));
        // The current value serves as the fallback, so a missing key keeps the default blend.
        def->blend.src = static_cast<unsigned>(ranged("blendFuncSource", def->blend.src, 0.0, 65535.0));
        def->blend.dst = static_cast<unsigned>(ranged("blendFuncDestination", def->blend.dst, 0.0, 65535.0));
        if (const plist::Value* t = root.find("textureFileName")) def->texture = t->asString();
    }
    // Stored on failure as well. A file that appears later is therefore not seen until
    // clearFileCache() is called.
    cache[path] = def;
    return def;
}

}  // namespace

ParticleSystem* ParticleSystem::create() { return createAutoreleased<ParticleSystem>(); }

ParticleSystem* ParticleSystem::create(const std::string& file) {
    ParticleSystem* system = create();
    if (system == nullptr) return nullptr;
    system->file_ = file;
    if (file.empty()) {
        logError(kTag, "create: empty file name; an endless system is used");
        return system;
    }
    std::shared_ptr<const ParticleFile> def = loadFile(file);
    system->loaded_ = def->loaded;
    system->duration_ = def->duration;
    system->positionType_ = static_cast<ParticlePositionType>(def->positionType);
    system->blend_ = def->blend;
    system->life_ = def->life;
    system->lifeVar_ = def->lifeVar;
    system->maxParticles_ = def->maxParticles;
    system->textureFile_ = def->texture;
    return system;
}

bool ParticleSystem::init() {
    if (!Node::init()) return false;
    scheduleUpdate();
    return true;
}

// Systems already created hold their own copies of the settings and are not affected.
void ParticleSystem::clearFileCache() { fileCache().clear(); }

void ParticleSystem::resetSystem() {
    active_ = true;
    finished_ = false;
    elapsed_ = 0.0;
    sinceStop_ = 0.0;
}

void ParticleSystem::stopSystem() {
    // A repeated call must not set the clock back, or the end would be put off each time.
    if (!active_) return;
    active_ = false;
    sinceStop_ = 0.0;
}

void ParticleSystem::update(float dt) {
    if (finished_) return;
    if (active_) {
        elapsed_ += dt;
        // A negative duration never gets past this test, so the system emits until stopSystem() is
        // called.
        if (duration_ >= 0.0f && elapsed_ >= duration_) {
            const double over = elapsed_ - duration_;
            stopSystem();
            // Must follow stopSystem(), which zeroes the clock. With duration 2, a step from 1.9
            // to 2.2 has already used 0.2 of the fade-out time, and the check below runs in this
            // same update.
            sinceStop_ = over;
        } else {
            return;
        }
    } else {
        sinceStop_ += dt;
    }
    if (sinceStop_ < static_cast<double>(life_) + lifeVar_) return;
    finished_ = true;
    if (autoRemove_ && getParent() != nullptr) {
        // The parent may hold the last reference, so this one keeps the object alive until the
        // removal has returned.
        RefPtr<ParticleSystem> keep(this);
        removeFromParent();
    }
}

}  // namespace engine
