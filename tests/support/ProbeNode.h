// A node that calls onDeath from its destructor, so that a test sees when it is freed.
#pragma once

#include <functional>
#include <utility>

#include "engine/Node.h"

namespace testsupport {

class Probe : public engine::Node {
public:
    static Probe* create(std::function<void()> onDeath = {}) {
        auto* p = engine::createAutoreleased<Probe>();
        p->onDeath_ = std::move(onDeath);
        return p;
    }
    ~Probe() override {
        if (onDeath_) onDeath_();
    }

private:
    std::function<void()> onDeath_;
};

}  // namespace testsupport
