#pragma once
// Particle systems as state: headless, nothing is emitted or drawn. The emitter runs for
// the file's duration, then its last particles live out their lifespan; after that the
// system is finished and, when auto-remove is set, removes itself from its parent.
#include <string>

#include "engine/Node.h"

namespace engine {

enum class ParticlePositionType { Free = 0, Relative = 1, Grouped = 2 };

// GL blend factors, stored for a renderer (e.g. 0x304 DST_ALPHA, 0x303 ONE_MINUS_SRC_ALPHA).
struct BlendFunc {
    unsigned src = 0x0302;  // SRC_ALPHA
    unsigned dst = 0x0303;  // ONE_MINUS_SRC_ALPHA
    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
};

class ParticleSystem : public Node {
public:
    // An endless system with default values.
    static ParticleSystem* create();
    // Reads the particle ".plist" through the FileLayer (parsed once per file). A missing
    // or broken file is logged once and gives an endless system with default values.
    static ParticleSystem* create(const std::string& file);
    bool init() override;
    // Forgets the parsed files.
    static void clearFileCache();

    const std::string& getFile() const { return file_; }
    // Whether the file was found and read.
    bool isFileLoaded() const { return loaded_; }

    // Seconds the emitter runs; negative = endless.
    float getDuration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }
    ParticlePositionType getPositionType() const { return positionType_; }
    void setPositionType(ParticlePositionType type) { positionType_ = type; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    float getLifespan() const { return life_; }
    float getLifespanVariance() const { return lifeVar_; }
    int getMaxParticles() const { return maxParticles_; }
    const std::string& getTextureFile() const { return textureFile_; }

    // Starts emitting again from the beginning.
    void resetSystem();
    // Stops emitting; the live particles still run out.
    void stopSystem();
    bool isActive() const { return active_; }
    // Seconds since the emitter (re)started.
    float getElapsed() const { return static_cast<float>(elapsed_); }
    // Not emitting and no particle left.
    bool isFinished() const { return finished_; }
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }

    void update(float dt) override;

protected:
    friend class CreateAccess;
    ParticleSystem() = default;

private:
    std::string file_;
    bool loaded_ = false;
    float duration_ = -1.0f;
    ParticlePositionType positionType_ = ParticlePositionType::Free;
    BlendFunc blend_;
    float life_ = 1.0f;
    float lifeVar_ = 0.0f;
    int maxParticles_ = 0;
    std::string textureFile_;

    bool active_ = true;
    bool finished_ = false;
    bool autoRemove_ = false;
    double elapsed_ = 0.0;
    double sinceStop_ = 0.0;
};

}  // namespace engine
