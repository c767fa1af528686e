/*
 * Adds creation and cloning to what the base class does.
 */
#include "engine/Widget.h"

namespace engine {

Panel* Panel::create() { return createAutoreleased<Panel>(); }

Widget* Panel::createCloneInstance() const { return Panel::create(); }

}  // namespace engine
