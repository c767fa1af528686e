// What the list dialogs' rows share: a row node that holds one row layout and takes the
// size of its "back" panel, and the entrance that slides the rows in one after another.
#pragma once

#include <string>

#include "engine/Node.h"

namespace listrows {

// Rows are laid out this far to the right of their place and slide in by it.
constexpr float kSlideDistance = 510.0f;

// Adds the row layout to the row and sizes the row to its "back", which it returns. Null
// (logged) when the layout does not load.
engine::Node* loadInto(engine::Node* row, const std::string& file);

// After 0.25 s plus 0.12 s per slot, a 0.2 s slide to the left while the row's own
// opacity fades to 1 (its children draw unchanged).
void slideIn(engine::Node* row, int slot);

// The nearest ancestor of the class (the dialog that holds a row), or null.
template <class T>
T* enclosing(const engine::Node* node) {
    for (engine::Node* up = node->getParent(); up != nullptr; up = up->getParent()) {
        if (auto* hit = dynamic_cast<T*>(up)) return hit;
    }
    return nullptr;
}

}  // namespace listrows
