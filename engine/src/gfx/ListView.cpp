/*
 * Stacks the children of a scroll view's inner container one after another, top to bottom or left
 * to right. The container's child list is the item list, with no second list to keep in step.
 * Changes made through the methods here end in refreshLayout(), which sizes the container to the
 * items and then places them, so the view returns to its top left start.
 */
#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Widget.h"

namespace engine {

ListView* ListView::create() { return createAutoreleased<ListView>(); }

void ListView::pushBackItem(Widget* item) {
    if (item == nullptr) {
        logError("widget", "list view \"%s\": pushBackItem with a null item", getName().c_str());
        return;
    }
    if (item->getParent() != nullptr) {
        logError("widget", "list view \"%s\": item \"%s\" already has a parent", getName().c_str(),
                 item->getName().c_str());
        return;
    }
    getInnerContainer()->addChild(item);
    refreshLayout();
}

void ListView::removeItem(std::size_t index) {
    if (Node* item = getItem(index)) {
        getInnerContainer()->removeChild(item);
        refreshLayout();
    }
}

void ListView::removeAllItems() {
    getInnerContainer()->removeAllChildren();
    refreshLayout();
}

std::size_t ListView::getItemCount() const { return getInnerContainer()->getChildrenCount(); }

Node* ListView::getItem(std::size_t index) const {
    const auto& items = getInnerContainer()->getChildren();
    return index < items.size() ? items.at(index) : nullptr;
}

// Searches the items only, whereas the inherited getChildByName() falls back to the view's own
// children.
Node* ListView::getItemByName(const std::string& name) const { return getInnerContainer()->getChildByName(name); }

void ListView::setItemsMargin(float margin) {
    margin_ = margin;
    refreshLayout();
}

void ListView::setContentSize(const Size& size) {
    ScrollView::setContentSize(size);
    // The container is missing until init() has made it. The base call never shrinks it, so a list
    // with items is measured again here.
    if (getInnerContainer() != nullptr && getInnerContainer()->getChildrenCount() > 0) refreshLayout();
}

void ListView::refreshLayout() {
    Node* inner = getInnerContainer();
    if (inner == nullptr) return;
    const auto& items = inner->getChildren();
    const bool horizontal = getDirection() == Direction::Horizontal;
    // The absolute scale makes a mirrored item (scale -1) take up its full size instead of pulling
    // the next one back over it.
    auto extent = [](const Node* n) {
        const Size& s = n->getContentSize();
        return Size(s.width * std::fabs(n->getScaleX()), s.height * std::fabs(n->getScaleY()));
    };
    float along = 0.0f;
    float across = 0.0f;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Size e = extent(items.at(i));
        along += (horizontal ? e.width : e.height) + (i > 0 ? margin_ : 0.0f);
        across = std::max(across, horizontal ? e.height : e.width);
    }
    setInnerContainerSize(horizontal ? Size(along, across) : Size(across, along));
    // Read back after the call above, which enlarges the container to at least the view. With a
    // view 200 high, items of 30 and 50 and margin 10 need 90, yet the cursor starts at 200: the
    // item bottoms land at 170 and 110.
    const Size& box = inner->getContentSize();
    float cursor = horizontal ? 0.0f : box.height;
    for (Node* item : items) {
        const Size e = extent(item);
        const Vec2& a = item->getAnchorPoint();
        if (horizontal) {
            item->setPosition(cursor + a.x * e.width, box.height - e.height + a.y * e.height);
            cursor += e.width + margin_;
        } else {
            item->setPosition(a.x * e.width, cursor - e.height + a.y * e.height);
            cursor -= e.height + margin_;
        }
    }
}

Widget* ListView::createCloneInstance() const { return ListView::create(); }

void ListView::copySpecialProperties(const Widget* source) {
    ScrollView::copySpecialProperties(source);
    // Assigned directly, so copying starts no layout pass.
    if (auto* from = dynamic_cast<const ListView*>(source)) margin_ = from->margin_;
}

}  // namespace engine
