// Deep copies of plain nodes for Widget::clone (internal to the widgets).
#pragma once

#include "engine/Node.h"

namespace engine {
namespace widgetclone {

// Name, tag, z, anchor, position, scale, rotation, visibility, opacity, colour and the
// cascade flags; not the content size (widgets treat it specially).
void copyNodeProperties(const Node* from, Node* to);
// Widgets through clone(); Node, Sprite, Label and ParticleSystem by value; any other
// class as a plain node (logged). Children are copied too. Autoreleased.
Node* cloneNode(const Node* from);

}  // namespace widgetclone
}  // namespace engine
