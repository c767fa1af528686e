#pragma once
// Forward declarations of the engine's classes, for headers that only name them.
// Include the class's own header where its members are used.
namespace engine {

class Action;
class ActionInterval;
class CallFunc;
class FiniteTimeAction;
class Application;
class Button;
class ClippingNode;
class ColorLayer;
class Event;
class EventCustom;
class EventListener;
class EventListenerCustom;
class Image;
class ImageView;
class Integer;
class Label;
class Layer;
class ListView;
class LoadingBar;
class Node;
class Panel;
class ParticleSystem;
class PhysicsBody;
class PhysicsContact;
class PhysicsShape;
class PhysicsWorld;
class PolygonNode;
class Ref;
class Scene;
class SceneRunner;
class ScrollView;
class Sequence;
class Sprite;
class SpriteFrame;
class Texture2D;
class Timeline;
class Touch;
class TouchListener;
class Widget;

struct Rect;
struct Size;
struct Vec2;

template <class T>
class RefPtr;
template <class T>
class RefVector;

}  // namespace engine
