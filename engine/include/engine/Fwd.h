#pragma once
// Forward declarations of the engine's classes, for headers that only hold pointers or
// references to them. Include the class's own header where its members are used.

namespace engine {

class Ref;
template <class T>
class RefPtr;
template <class T>
class RefVector;

class Node;
class Scene;
class Layer;
class Sprite;
class SpriteFrame;
class Texture2D;
class Label;
class ClippingNode;
class ColorLayer;
class PolygonNode;
class ParticleSystem;

class Widget;
class Button;
class ImageView;
class LoadingBar;
class Panel;
class ScrollView;
class ListView;

class Action;
class Timeline;

class Event;
class EventCustom;
class EventListener;
class Touch;
class TouchListener;

class PhysicsBody;
class PhysicsShape;
class PhysicsWorld;
class PhysicsContact;

struct Vec2;
struct Size;
struct Rect;

}  // namespace engine
