#pragma once
// A count of the changes that can move a scene-graph listener in dispatch order: a child
// added or removed, a local z changed, the running scene swapped. The event dispatcher
// keeps its listener order until the count moves.
#include <cstdint>

namespace engine {
namespace detail {

uint64_t sceneGraphVersion();
void sceneGraphChanged();

}  // namespace detail
}  // namespace engine
