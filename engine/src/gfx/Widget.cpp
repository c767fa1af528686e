/*
 * Gives nodes touch handling, clicks and copying. A widget owns one touch listener that forwards
 * to it: a touch that begins inside sets the pressed state, moves update the highlight, and an end
 * still inside runs the click handler. Each accepted touch is also passed to the enclosing scroll
 * view, which clips its contents in hitTest as well. Cloning runs through cloneNode for plain
 * nodes and Widget::clone for widgets, and the two call each other down the tree.
 */
#include "engine/Widget.h"

#include <typeinfo>

#include "WidgetClone.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Particle.h"
#include "engine/SceneRunner.h"
#include "engine/Sprite.h"

namespace engine {

namespace {

const char* const kTag = "widget";

// Absorbs the rounding of the inverted transform, so that points on an edge hit.
constexpr float kEdgeTolerance = 1e-4f;

bool containsWorldPoint(const Node* node, const Vec2& world) {
    const AffineTransform t = node->getNodeToWorldTransform();
    // Computed in double and tested first, because a transform with a zero determinant has no
    // inverse.
    const double det = static_cast<double>(t.a) * t.d - static_cast<double>(t.b) * t.c;
    if (det == 0.0) return false;  // scaled to nothing
    const Vec2 p = t.inverted().apply(world);
    const Size& s = node->getContentSize();
    return p.x >= -kEdgeTolerance && p.x <= s.width + kEdgeTolerance && p.y >= -kEdgeTolerance &&
           p.y <= s.height + kEdgeTolerance;
}

}  // namespace

// ---- cloning of plain nodes

namespace widgetclone {

// The content size is left to the callers: on a widget, setContentSize would also mark the size as
// explicitly set.
void copyNodeProperties(const Node* from, Node* to) {
    to->setName(from->getName());
    to->setTag(from->getTag());
    to->setLocalZOrder(from->getLocalZOrder());
    to->setAnchorPoint(from->getAnchorPoint());
    to->setPosition(from->getPosition());
    to->setScale(from->getScaleX(), from->getScaleY());
    to->setRotation(from->getRotation());
    to->setVisible(from->isVisible());
    to->setOpacity(from->getOpacity());
    to->setCascadeOpacityEnabled(from->isCascadeOpacityEnabled());
    to->setColor(from->getColor());
    to->setCascadeColorEnabled(from->isCascadeColorEnabled());
}

Node* cloneNode(const Node* from) {
    if (from == nullptr) return nullptr;
    if (auto* widget = dynamic_cast<const Widget*>(from)) return widget->clone();

    Node* copy = nullptr;
    // The exact class is compared, not the base, so a class derived from Sprite is copied as a
    // plain node with a warning rather than as a Sprite lacking its additions.
    const std::type_info& type = typeid(*from);
    if (type == typeid(Sprite)) {
        auto* src = static_cast<const Sprite*>(from);
        Sprite* sprite = Sprite::create();
        if (sprite != nullptr) {
            // The frame is preferred because it brings texture, rectangle and name along, whereas
            // a picture set by texture has no frame.
            if (src->getFrame() != nullptr)
                sprite->setFrame(src->getFrame());
            else if (src->getTexture() != nullptr)
                sprite->setTexture(src->getTexture(), src->getTextureRect());
            sprite->setGreyed(src->isGreyed());
            sprite->setFlippedX(src->isFlippedX());
            sprite->setFlippedY(src->isFlippedY());
        }
        copy = sprite;
    } else if (type == typeid(Label)) {
        auto* src = static_cast<const Label*>(from);
        Label* label = Label::create();
        if (label != nullptr) {
            label->setKind(src->getKind());
            label->setString(src->getString());
            label->setFont(src->getFont());
            label->setFontSize(src->getFontSize());
            label->setTextAreaSize(src->getTextAreaSize());
        }
        copy = label;
    } else if (type == typeid(ParticleSystem)) {
        auto* src = static_cast<const ParticleSystem*>(from);
        // A system with a file is rebuilt from it, and the settings below then overwrite the
        // file's values with the source's present ones.
        ParticleSystem* system = src->getFile().empty() ? ParticleSystem::create() : ParticleSystem::create(src->getFile());
        if (system != nullptr) {
            system->setDuration(src->getDuration());
            system->setPositionType(src->getPositionType());
            system->setBlendFunc(src->getBlendFunc());
            system->setAutoRemoveOnFinish(src->isAutoRemoveOnFinish());
        }
        copy = system;
    } else {
        if (type != typeid(Node))
            logWarn(kTag, "clone: node \"%s\" of a class clone does not know is copied as a plain node",
                    from->getName().c_str());
        copy = Node::create();
    }
    if (copy == nullptr) return nullptr;
    copyNodeProperties(from, copy);
    // This must follow the setup of the picture, since setting a frame or texture on a sprite
    // changes its content size.
    copy->setContentSize(from->getContentSize());
    for (Node* child : from->getChildren()) {
        // A child that cannot be copied is left out, and the rest of the subtree is still cloned.
        if (Node* c = cloneNode(child)) copy->addChild(c, c->getLocalZOrder());
    }
    return copy;
}

}  // namespace widgetclone

// ---- Widget

Size Widget::Picture::size() const {
    // The frame is asked first, since its texture may be a whole sheet: a 64 by 64 frame in a 1024
    // by 1024 sheet must report 64 by 64.
    if (frame) return frame->getOriginalSize();
    if (texture) return Size(static_cast<float>(texture->getWidth()), static_cast<float>(texture->getHeight()));
    return Size();
}

Widget* Widget::create() { return createAutoreleased<Widget>(); }

bool Widget::init() {
    if (!Node::init()) return false;
    listener_ = TouchListener::create();
    listener_->setSwallowTouches(true);
    // The listener is only prepared here; ensureListener registers it once touch is enabled.
    listener_->forwardTo(this);
    return true;
}

Widget::~Widget() {
    if (listener_) {
        if (listener_->isRegistered()) SceneRunner::instance().getEventDispatcher().removeListener(listener_.get());
        // The listener is reference-counted and may outlive the widget, so its link back to this
        // object has to be cut.
        listener_->clearHandlers();
    }
}

void Widget::ensureListener() {
    // An already registered listener is left alone, so this can be called on every enter and every
    // enabling.
    if (!touchEnabled_ || !listener_ || listener_->isRegistered()) return;
    SceneRunner::instance().getEventDispatcher().addTouchListener(listener_.get(), this);
}

void Widget::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    if (enabled) {
        ensureListener();
    } else {
        if (listener_ && listener_->isRegistered()) SceneRunner::instance().getEventDispatcher().removeListener(listener_.get());
        // Turning touch off in the middle of a press also ends the press, so no highlight or
        // pending click is left behind.
        pressed_ = highlighted_ = false;
    }
}

void Widget::onEnter() {
    Node::onEnter();
    // A clean-up (removal, scene change) dropped the listener; a re-added widget gets it back.
    ensureListener();
}

void Widget::setSwallowTouches(bool swallow) {
    if (listener_) listener_->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const { return listener_ && listener_->isSwallowTouches(); }

void Widget::addClickListener(ClickCallback callback) { click_ = std::move(callback); }

bool Widget::hitTest(const Vec2& world) const {
    if (!touchEnabled_ || !enabled_ || !isVisibleInTree()) return false;
    if (!containsWorldPoint(this, world)) return false;
    // Scroll views clip their items.
    for (const Widget* w = this; w != nullptr;) {
        // Climbs from view to view, so with nested scroll views the point must lie inside every
        // one of them. An item scrolled out of sight thus takes no touches, although its own
        // rectangle contains the point.
        ScrollView* view = w->getEnclosingScrollView();
        if (view == nullptr) break;
        if (!containsWorldPoint(view, world)) return false;
        w = view;
    }
    return true;
}

// The touch itself goes on being forwarded; only the click and the highlight are given up.
void Widget::cancelPress() { pressed_ = highlighted_ = false; }

ScrollView* Widget::getEnclosingScrollView() const {
    const Node* child = this;
    for (Node* p = getParent(); p != nullptr; child = p, p = p->getParent()) {
        auto* view = dynamic_cast<ScrollView*>(p);
        // The view counts only if the path upwards passes through its inner container. A widget
        // added straight to the view is not part of the scrolled content and is not clipped by it.
        if (view != nullptr && child == view->getInnerContainer()) return view;
    }
    return nullptr;
}

void Widget::forwardToScrollView(TouchPhase phase, Touch* touch) {
    if (ScrollView* view = getEnclosingScrollView()) view->trackTouch(phase, touch, this);
}

bool Widget::onTouchBegan(Touch* touch) {
    // Cleared before the test, so a touch that misses cannot inherit a press from an earlier one.
    pressed_ = highlighted_ = false;
    if (!hitTest(touch->getLocation())) return false;
    pressed_ = highlighted_ = true;
    forwardToScrollView(TouchPhase::Began, touch);
    return true;
}

void Widget::onTouchMoved(Touch* touch) {
    // pressed_ stays set when the finger slides off, so returning to the widget restores the
    // highlight and lifting there still clicks.
    if (pressed_) highlighted_ = hitTest(touch->getLocation());
    forwardToScrollView(TouchPhase::Moved, touch);
}

void Widget::onTouchEnded(Touch* touch) {
    // Decided before the flags are cleared and before the scroll view hears of the end. A press
    // given up earlier through cancelPress does not count as a click.
    const bool click = pressed_ && hitTest(touch->getLocation());
    pressed_ = highlighted_ = false;
    forwardToScrollView(TouchPhase::Ended, touch);
    if (!click || !click_) return;
    // The handler may rebind, remove the widget or its dialog, or replace the scene.
    RefPtr<Widget> keep(this);
    // The copy keeps the running function alive even if the handler installs another one through
    // addClickListener.
    ClickCallback callback = click_;
    callback(this);
}

void Widget::onTouchCancelled(Touch* touch) {
    pressed_ = highlighted_ = false;
    forwardToScrollView(TouchPhase::Cancelled, touch);
}

void Widget::setContentSize(const Size& size) {
    // From now on loading a picture no longer resizes the widget.
    sizeExplicit_ = true;
    Node::setContentSize(size);
}

void Widget::adaptSizeTo(const Picture& picture) {
    // Calls the base class directly, because this class's own setter would mark the size as
    // explicit and stop later pictures from adapting it.
    if (!sizeExplicit_ && !picture.empty()) Node::setContentSize(picture.size());
}

bool Widget::loadPicture(Picture& picture, const std::string& name, TextureSource source, const char* what) {
    if (name.empty()) return false;
    // The new picture is put together apart and moved in only on success, so a failed lookup
    // leaves the old name, frame and texture together.
    Picture next;
    next.name = name;
    next.source = source;
    if (source == TextureSource::Frame) {
        next.frame = SpriteFrameCache::instance().get(name);
        // The texture is taken from the frame as well, so both sources fill the same field.
        if (next.frame) next.texture = next.frame->getTexture();
    } else {
        next.texture = TextureCache::instance().addImage(name);
    }
    if (!next.frame && !next.texture) {
        logError(kTag, "%s \"%s\": %s \"%s\" not found; the old picture stays", what, getName().c_str(),
                 source == TextureSource::Frame ? "sprite frame" : "picture file", name.c_str());
        return false;
    }
    picture = std::move(next);
    adaptSizeTo(picture);
    return true;
}

// ---- clone

Widget* Widget::createCloneInstance() const { return Widget::create(); }

void Widget::copySpecialProperties(const Widget*) {}

void Widget::copyClonedChildren(const Widget* source) {
    for (Node* child : source->getChildren()) {
        if (Node* c = widgetclone::cloneNode(child)) addChild(c, c->getLocalZOrder());
    }
}

Widget* Widget::clone() const {
    Widget* copy = createCloneInstance();
    if (copy == nullptr) {
        logError(kTag, "clone of \"%s\" failed", getName().c_str());
        return nullptr;
    }
    widgetclone::copyNodeProperties(this, copy);
    // The base setter leaves the flag alone; the next line then copies it, so the clone adapts to
    // later pictures just as its source would.
    copy->Node::setContentSize(getContentSize());
    copy->sizeExplicit_ = sizeExplicit_;
    copy->enabled_ = enabled_;
    copy->setSwallowTouches(isSwallowTouches());
    copy->copySpecialProperties(this);
    // Touch is switched on only after the widget's own properties are in place, as this may
    // register the listener. The children are cloned last. The click handler is not among the
    // things copied here.
    copy->setTouchEnabled(touchEnabled_);
    copy->copyClonedChildren(this);
    return copy;
}

}  // namespace engine
