/*
 * Shows part of a larger inner container and moves it by dragging. Children added to the view go
 * into that container, while the container itself is a direct child of the view. Its position
 * holds the scroll state: x and y run from view size minus container size up to 0. Touch handlers
 * feed trackTouch(), which turns a movement beyond a threshold into a scroll and clamps the
 * result.
 */
#include <algorithm>
#include <cmath>

#include "WidgetClone.h"
#include "engine/Log.h"
#include "engine/Widget.h"

namespace engine {

ScrollView* ScrollView::create() { return createAutoreleased<ScrollView>(); }

bool ScrollView::init() {
    if (!Widget::init()) return false;
    inner_ = Node::create();
    if (!inner_) return false;
    // The qualified call is needed: the view's own addChild() would put the container into itself.
    Node::addChild(inner_.get());
    setTouchEnabled(true);
    // Touches on the view reach the nodes under it too.
    setSwallowTouches(false);
    return true;
}

const Size& ScrollView::getInnerContainerSize() const { return inner_->getContentSize(); }

// The container is never made smaller than the view, and it is moved so that its top left shows.
// For a view of 100x200 a request of 80x500 gives 100x500 at y -300.
void ScrollView::setInnerContainerSize(const Size& size) {
    const Size& view = getContentSize();
    inner_->setContentSize(Size(std::max(size.width, view.width), std::max(size.height, view.height)));
    inner_->setPosition(0.0f, view.height - inner_->getContentSize().height);
}

void ScrollView::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    // Applying the current size again lets the container grow with the view. It does not shrink
    // back when the view does, but the scroll position returns to the top left.
    if (inner_) setInnerContainerSize(inner_->getContentSize());
}

void ScrollView::jumpToTop() { inner_->setPositionY(getContentSize().height - inner_->getContentSize().height); }

void ScrollView::jumpToBottom() { inner_->setPositionY(0.0f); }

void ScrollView::jumpToLeft() { inner_->setPositionX(0.0f); }

void ScrollView::clampContainer() {
    const Size& view = getContentSize();
    const Size& inner = inner_->getContentSize();
    Vec2 p = inner_->getPosition();
    // With a view 200 high and a container of 500, y stays within -300 to 0: -350 becomes -300 and
    // 20 becomes 0.
    p.x = std::min(0.0f, std::max(view.width - inner.width, p.x));
    p.y = std::min(0.0f, std::max(view.height - inner.height, p.y));
    inner_->setPosition(p);
}

// ---- children live in the inner container

void ScrollView::addChild(Node* child) { inner_->addChild(child); }

void ScrollView::addChild(Node* child, int localZOrder) { inner_->addChild(child, localZOrder); }

void ScrollView::addChild(Node* child, int localZOrder, int tag) { inner_->addChild(child, localZOrder, tag); }

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    inner_->addChild(child, localZOrder, name);
}

// Whatever is not in the container, including the container itself, is handled as a direct child
// of the view.
void ScrollView::removeChild(Node* child, bool cleanup) {
    if (child != nullptr && inner_ && child->getParent() == inner_.get())
        inner_->removeChild(child, cleanup);
    else
        Node::removeChild(child, cleanup);
}

// Empties the container but leaves it in place, as the other methods depend on it.
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (inner_) inner_->removeAllChildrenWithCleanup(cleanup);
}

Node* ScrollView::getChildByName(const std::string& name) const {
    if (inner_) {
        if (Node* item = inner_->getChildByName(name)) return item;
    }
    return Node::getChildByName(name);
}

Node* ScrollView::getChildByTag(int tag) const {
    if (inner_) {
        if (Node* item = inner_->getChildByTag(tag)) return item;
    }
    return Node::getChildByTag(tag);
}

// ---- dragging

bool ScrollView::onTouchBegan(Touch* touch) {
    if (tracking_.get() == touch) return false;  // began on one of the items, tracked already
    if (!Widget::onTouchBegan(touch)) return false;
    trackTouch(TouchPhase::Began, touch, this);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    // Runs before the base handler, so a press cancelled by the start of a scroll is already
    // cancelled when that handler sees the move.
    trackTouch(TouchPhase::Moved, touch, this);
    Widget::onTouchMoved(touch);
}

void ScrollView::onTouchEnded(Touch* touch) {
    trackTouch(TouchPhase::Ended, touch, this);
    Widget::onTouchEnded(touch);
}

void ScrollView::onTouchCancelled(Touch* touch) {
    trackTouch(TouchPhase::Cancelled, touch, this);
    Widget::onTouchCancelled(touch);
}

void ScrollView::trackTouch(TouchPhase phase, Touch* touch, Widget* sender) {
    if (phase == TouchPhase::Began) {
        if (!isTouchEnabled() || !isEnabled()) return;
        tracking_ = touch;
        trackingSender_ = sender;
        containerStart_ = inner_->getPosition();
        dragging_ = false;
        return;
    }
    // Ignores other fingers, and touches whose start was refused above.
    if (!tracking_ || tracking_.get() != touch) return;
    if (phase != TouchPhase::Moved) {
        tracking_.reset();
        trackingSender_.reset();
        dragging_ = false;
        return;
    }
    // Measured from where the touch began and added to the container's starting position, so
    // clamping at an edge builds up no error over many moves.
    Vec2 offset = touch->getLocation() - touch->getStartLocation();
    if (direction_ == Direction::Vertical) offset.x = 0.0f;
    if (direction_ == Direction::Horizontal) offset.y = 0.0f;
    if (!dragging_) {
        // The locked axis is already zero here, so moving 50 sideways in a vertical view starts no
        // scroll. Once dragging, the threshold no longer applies.
        if (direction_ == Direction::None || offset.length() <= kDragThreshold) return;
        dragging_ = true;
        // The drag is a scroll, not a tap on the item it began on.
        if (trackingSender_) trackingSender_->cancelPress();
    }
    inner_->setPosition(containerStart_ + offset);
    clampContainer();
}

// ---- clone

Widget* ScrollView::createCloneInstance() const { return ScrollView::create(); }

void ScrollView::copySpecialProperties(const Widget* source) {
    auto* from = dynamic_cast<const ScrollView*>(source);
    if (from == nullptr) return;
    direction_ = from->direction_;
    scrollBar_ = from->scrollBar_;
    widgetclone::copyNodeProperties(from->inner_.get(), inner_.get());
    // Set directly, since setInnerContainerSize() would also move the container back to the top.
    inner_->setContentSize(from->inner_->getContentSize());
}

void ScrollView::copyClonedChildren(const Widget* source) {
    auto* from = dynamic_cast<const ScrollView*>(source);
    if (from == nullptr) {
        Widget::copyClonedChildren(source);
        return;
    }
    // Items go from container to container, keeping their z-order. A node that cannot be cloned is
    // left out.
    for (Node* item : from->inner_->getChildren()) {
        if (Node* c = widgetclone::cloneNode(item)) inner_->addChild(c, c->getLocalZOrder());
    }
    for (Node* child : from->Node::getChildren()) {
        // The clone got its own container in init(), so copying this one would give it two.
        if (child == from->inner_.get()) continue;
        if (Node* c = widgetclone::cloneNode(child)) Node::addChild(c, c->getLocalZOrder());
    }
}

}  // namespace engine
