#pragma once
// UI widgets: nodes that take touches (buttons, panels, scroll and list views) or show a
// picture or a value (image views, loading bars). Headless: only the state is kept.
//
// A widget that takes touches owns one touch listener at its scene-graph priority; it is
// registered while the widget is touch-enabled (again on entering the scene after a
// clean-up) and removed when touch is switched off. A touch is claimed when it begins on
// the widget (hitTest); the click comes on touch-ended when the end point is still on it.
// Widgets swallow the touches they claim, except scroll and list views.
#include <cstddef>
#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/Touch.h"

namespace engine {

class ScrollView;

// Where a widget's picture comes from: a picture file (through the TextureCache) or a
// sprite frame (from the SpriteFrameCache).
enum class TextureSource { Local, Frame };

class Widget : public Node {
public:
    using ClickCallback = std::function<void(Ref* sender)>;

    // A picture shown by a widget. Empty until one is loaded.
    struct Picture {
        std::string name;
        TextureSource source = TextureSource::Local;
        RefPtr<Texture2D> texture;  // the file's texture, or the frame's
        RefPtr<SpriteFrame> frame;  // Frame source only
        bool empty() const { return name.empty(); }
        // The picture's size in points (the frame's untrimmed size, or the texture's).
        Size size() const;
    };

    static Widget* create();
    bool init() override;
    ~Widget() override;

    // Touch-enabled and enabled both gate the hit test; enabled also stands for the look
    // (a disabled widget looks disabled).
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;

    // Replaces the earlier callback (an empty one removes it). The sender is the widget.
    void addClickListener(ClickCallback callback);
    bool hasClickListener() const { return static_cast<bool>(click_); }

    // The point (world) lies in the widget's transformed content rectangle, edges
    // included, and inside every enclosing scroll view; the widget and all its ancestors
    // are visible and the widget is enabled and touch-enabled.
    bool hitTest(const Vec2& world) const;
    // A touch began on the widget and is still down (and not taken by a scroll).
    bool isPressed() const { return pressed_; }
    // Pressed and the touch is on the widget.
    bool isHighlighted() const { return highlighted_; }
    // The press in progress ends without a click (a scroll view took the drag).
    void cancelPress();

    // A deep copy (autoreleased): names, tags, properties, flags, pictures and children
    // (widgets, nodes, sprites, labels, particle systems). Click callbacks, actions and
    // timers are not copied.
    virtual Widget* clone() const;

    // A picture sets the content size until the size is set explicitly.
    void setContentSize(const Size& size) override;
    bool isContentSizeExplicit() const { return sizeExplicit_; }

    TouchListener* getTouchListener() const { return listener_.get(); }
    void onEnter() override;

    // Registers the layout types Button, ImageView, LoadingBar, ScrollView, ListView and
    // Panel with LayoutLoader (done already when the loader starts; tests that replace a
    // type call it to restore them).
    static void registerLayoutTypes();

    // Public for createAutoreleased<T>(); prefer create().
    Widget() = default;

protected:
    friend class TouchListener;
    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);

    // Clone support: an empty widget of the same class, then the class's own state.
    virtual Widget* createCloneInstance() const;
    virtual void copySpecialProperties(const Widget* source);
    virtual void copyClonedChildren(const Widget* source);

    // Loads name from source into picture; false (logged with what, picture kept) when
    // the file or frame is missing. An empty name does nothing and returns false.
    bool loadPicture(Picture& picture, const std::string& name, TextureSource source, const char* what);
    // Sets the content size from a picture unless it was set explicitly.
    void adaptSizeTo(const Picture& picture);

    // The nearest ancestor scroll view holding this widget among its items.
    ScrollView* getEnclosingScrollView() const;

private:
    friend class ScrollView;
    void ensureListener();
    void forwardToScrollView(TouchPhase phase, Touch* touch);

    RefPtr<TouchListener> listener_;
    ClickCallback click_;
    bool touchEnabled_ = false;
    bool enabled_ = true;
    bool sizeExplicit_ = false;
    bool pressed_ = false;
    bool highlighted_ = false;
};

class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normal, TextureSource source = TextureSource::Local);
    bool init() override;

    // A missing picture is logged and the button keeps its look.
    void loadTextureNormal(const std::string& name, TextureSource source = TextureSource::Local);
    const Picture& getNormalPicture() const { return normal_; }

    // Public for createAutoreleased<T>(); prefer create().
    Button() = default;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* source) override;

private:
    Picture normal_;
};

class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& name, TextureSource source = TextureSource::Local);

    // A missing picture is logged and the view keeps its look.
    void loadTexture(const std::string& name, TextureSource source = TextureSource::Local);
    const Picture& getPicture() const { return picture_; }

    // Public for createAutoreleased<T>(); prefer create().
    ImageView() = default;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* source) override;

private:
    Picture picture_;
};

class LoadingBar : public Widget {
public:
    // Left: the bar fills from the left; Right: from the right.
    enum class Direction { Left, Right };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& name, TextureSource source = TextureSource::Local,
                              float percent = 0.0f);

    // Clamped to 0..100 (not a number gives 0).
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }

    void loadTexture(const std::string& name, TextureSource source = TextureSource::Local);
    const Picture& getPicture() const { return picture_; }

    // Public for createAutoreleased<T>(); prefer create().
    LoadingBar() = default;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* source) override;

private:
    Picture picture_;
    float percent_ = 0.0f;
    Direction direction_ = Direction::Left;
};

// A touchable container (dialog backs, cells). Takes clicks when touch-enabled.
class Panel : public Widget {
public:
    static Panel* create();

    // Public for createAutoreleased<T>(); prefer create().
    Panel() = default;

protected:
    Widget* createCloneInstance() const override;
};

// A scroll view: its one real child is the inner container, which holds the items.
// Adding, removing and finding children by name or tag on the scroll view act on the
// items. The inner container is never smaller than the view; a new size shows its top.
// It does not swallow touches. A touch that moves more than kDragThreshold points from
// where it began (on the view or on one of its items) drags the container, within its
// bounds, and the item's click is cancelled.
class ScrollView : public Widget {
public:
    enum class Direction { None, Vertical, Horizontal, Both };
    static constexpr float kDragThreshold = 10.0f;

    static ScrollView* create();
    bool init() override;

    Node* getInnerContainer() const { return inner_.get(); }
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;

    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    void setScrollBarEnabled(bool enabled) { scrollBar_ = enabled; }
    bool isScrollBarEnabled() const { return scrollBar_; }
    // Container positions: its top, bottom (y = 0) or left edge (x = 0) at the view's edge.
    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    bool isDragging() const { return dragging_; }

    void setContentSize(const Size& size) override;

    // Children go into (and come from) the inner container.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    Node* getChildByName(const std::string& name) const override;
    Node* getChildByTag(int tag) const override;

    // Public for createAutoreleased<T>(); prefer create().
    ScrollView() = default;

protected:
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* source) override;
    void copyClonedChildren(const Widget* source) override;

private:
    friend class Widget;
    // A touch on the view or one of its items (sender); see the class comment.
    void trackTouch(TouchPhase phase, Touch* touch, Widget* sender);
    void clampContainer();

    RefPtr<Node> inner_;
    Direction direction_ = Direction::Vertical;
    bool scrollBar_ = true;
    RefPtr<Touch> tracking_;
    RefPtr<Widget> trackingSender_;
    Vec2 containerStart_;
    bool dragging_ = false;
};

// A scroll view whose items are laid out one after another: top to bottom (vertical) or
// left to right (horizontal), itemsMargin points apart.
class ListView : public ScrollView {
public:
    static ListView* create();

    // Appends the item and lays the items out again.
    void pushBackItem(Widget* item);
    void removeItem(std::size_t index);
    void removeAllItems();
    std::size_t getItemCount() const;
    // nullptr when out of range.
    Node* getItem(std::size_t index) const;
    Node* getItemByName(const std::string& name) const;
    void setItemsMargin(float margin);
    float getItemsMargin() const { return margin_; }
    // Places the items and sizes the inner container to hold them.
    void refreshLayout();
    // Lays the items out again for the new size.
    void setContentSize(const Size& size) override;

    // Public for createAutoreleased<T>(); prefer create().
    ListView() = default;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* source) override;

private:
    float margin_ = 0.0f;
};

}  // namespace engine
