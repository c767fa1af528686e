#pragma once
// Forward declarations of the engine's classes, for headers that only name them.
namespace engine {

class Action;
class Application;
class Button;
class ClippingNode;
class ColorLayer;
class Event;
class EventCustom;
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
class PhysicsShape;
class PhysicsWorld;
class PolygonNode;
class Ref;
class Scene;
class SceneRunner;
class ScrollView;
class Sprite;
class SpriteFrame;
class Timeline;
class Touch;
class TouchListener;
class Widget;

}  // namespace engine
