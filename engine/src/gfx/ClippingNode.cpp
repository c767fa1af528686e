/*
 * Tests world points against a stencil node tree and carries that stencil through the clipping
 * node's lifecycle. passesAt combines stencilCoversAt with the inversion flag. stencilCoversAt
 * starts the recursive coverage walk, which asks ownCoverage about one node at a time and stops at
 * the first hit. The stencil is a retained pointer that is not added as a child here, so enter,
 * exit and cleanup are passed on to it by hand.
 */
#include "engine/ClippingNode.h"

#include <cmath>

#include "engine/ColorLayer.h"
#include "engine/PolygonNode.h"
#include "engine/Sprite.h"

namespace engine {

namespace {

// Below this determinant a node is scaled to nothing and draws nothing.
constexpr double kDegenerate = 1e-12;

// Alpha (0..1) of the sprite's picture at a node-space point; negative when the point is
// outside the picture or the sprite has no pixels.
float spriteAlphaAt(const Sprite& sprite, Vec2 p) {
    Texture2D* texture = sprite.getTexture();
    if (texture == nullptr || !texture->hasPixels()) return -1.0f;
    const Size content = sprite.getContentSize();
    if (content.width <= 0.0f || content.height <= 0.0f) return -1.0f;

    const Rect rect = sprite.getTextureRect();
    SpriteFrame* frame = sprite.getFrame();
    const bool rotated = frame != nullptr && frame->isRotated();
    const Vec2 offset = frame != nullptr ? frame->getOffset() : Vec2();
    Size original = frame != nullptr ? frame->getOriginalSize() : rect.size;
    if (original.width <= 0.0f || original.height <= 0.0f) original = content;

    // A content size other than the picture's stretches it.
    p.x = p.x * original.width / content.width;
    p.y = p.y * original.height / content.height;
    if (sprite.isFlippedX()) p.x = original.width - p.x;
    if (sprite.isFlippedY()) p.y = original.height - p.y;

    // The trimmed picture sits in the untrimmed rectangle, centred and moved by the offset.
    // A rotated frame is stored turned a quarter clockwise, so its rectangle is tall for a
    // wide picture.
    const float tw = rotated ? rect.size.height : rect.size.width;
    // A rotated frame stored as 20 wide and 50 tall gives tw 50 and th 20, the upright size.
    const float th = rotated ? rect.size.width : rect.size.height;
    // u and v count from the lower left corner of the trimmed picture. With an original width of
    // 100, tw 60 and offset 5 the left edge is at 25, so p.x 30 gives u 5.
    const float u = p.x - ((original.width - tw) * 0.5f + offset.x);
    const float v = p.y - ((original.height - th) * 0.5f + offset.y);
    if (u < 0.0f || v < 0.0f || u > tw || v > th) return -1.0f;

    const int iw = static_cast<int>(tw);
    const int ih = static_cast<int>(th);
    if (iw <= 0 || ih <= 0) return -1.0f;
    int ix = static_cast<int>(std::floor(u));
    int iy = static_cast<int>(std::floor(th - v));  // rows from the top
    // A point exactly on the right or bottom edge passes the range test but lands one past the
    // last column or row, so it is pulled back onto it.
    if (ix >= iw) ix = iw - 1;
    if (iy >= ih) iy = ih - 1;
    if (iy < 0) iy = 0;

    int px = 0;
    int py = 0;
    if (rotated) {
        // The picture's rows become columns counted from the right. With ih 20 the top row, iy 0,
        // is read from column 19 of the stored rectangle.
        px = static_cast<int>(rect.origin.x) + (ih - 1 - iy);
        py = static_cast<int>(rect.origin.y) + ix;
    } else {
        px = static_cast<int>(rect.origin.x) + ix;
        py = static_cast<int>(rect.origin.y) + iy;
    }
    if (px < 0 || py < 0 || px >= texture->getWidth() || py >= texture->getHeight()) return -1.0f;
    // Four bytes per pixel with alpha last. The casts come before the multiplication so that it is
    // not done in int.
    const size_t index = (static_cast<size_t>(py) * static_cast<size_t>(texture->getWidth()) + static_cast<size_t>(px)) * 4 + 3;
    return static_cast<float>(texture->getPixels()[index]) / 255.0f;
}

// Whether the node itself (not its children) puts a stencil pixel at the local point.
bool ownCoverage(const Node& node, const Vec2& local, bool alphaTest, float threshold) {
    const float opacity = static_cast<float>(node.getDisplayedOpacity()) / 255.0f;
    if (const auto* sprite = dynamic_cast<const Sprite*>(&node)) {
        const float alpha = spriteAlphaAt(*sprite, local);
        if (alpha < 0.0f) return false;
        // Without the alpha test a fully transparent pixel inside the picture still counts. Only a
        // negative result, meaning outside, does not.
        return !alphaTest || alpha * opacity > threshold;
    }
    if (const auto* shapes = dynamic_cast<const PolygonNode*>(&node)) {
        if (!shapes->covers(local)) return false;
        return !alphaTest || shapes->alphaAt(local) * opacity > threshold;
    }
    if (dynamic_cast<const ColorLayer*>(&node) != nullptr) {
        const Size s = node.getContentSize();
        if (local.x < 0.0f || local.y < 0.0f || local.x > s.width || local.y > s.height) return false;
        return !alphaTest || opacity > threshold;
    }
    // Other node types add no pixels of their own, but coverage still goes on to their children.
    return false;
}

bool coverage(const Node& node, const AffineTransform& parentToWorld, const Vec2& world, bool alphaTest,
              float threshold) {
    // Returning before the children are visited makes a hidden node hide its whole subtree.
    if (!node.isVisible()) return false;
    const AffineTransform toWorld = parentToWorld * node.getNodeToParentTransform();
    const double det = static_cast<double>(toWorld.a) * toWorld.d - static_cast<double>(toWorld.b) * toWorld.c;
    // Such a transform has no usable inverse. The children are skipped too, since their transforms
    // are multiplied onto this one.
    if (std::fabs(det) < kDegenerate) return false;
    const Vec2 local = toWorld.inverted().apply(world);
    if (ownCoverage(node, local, alphaTest, threshold)) return true;
    for (Node* child : node.getChildren()) {
        if (coverage(*child, toWorld, world, alphaTest, threshold)) return true;
    }
    return false;
}

}  // namespace

ClippingNode* ClippingNode::create() { return createAutoreleased<ClippingNode>(); }

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* node = create();
    if (node != nullptr) node->setStencil(stencil);
    return node;
}

ClippingNode::~ClippingNode() {
    if (stencil_ != nullptr) {
        Node* old = stencil_;
        // The member is cleared before the release, so code run by the release finds no stencil
        // here.
        stencil_ = nullptr;
        old->release();
    }
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_) return;
    // The new stencil is retained before the old one is let go, in case the old one holds the last
    // other reference to it.
    if (stencil != nullptr) stencil->retain();
    Node* old = stencil_;
    stencil_ = stencil;
    if (old != nullptr) {
        if (old->isRunning()) old->onExit();
        old->release();
    }
    if (stencil_ != nullptr && isRunning() && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::setAlphaThreshold(float threshold) {
    // The negated comparison also catches NaN, which becomes 0.
    if (!(threshold >= 0.0f)) threshold = 0.0f;
    if (threshold > 1.0f) threshold = 1.0f;
    alphaThreshold_ = threshold;
}

bool ClippingNode::stencilCoversAt(const Vec2& world) const {
    if (stencil_ == nullptr) return false;
    // A threshold of 1 switches the alpha test off and the shape alone counts. No alpha could be
    // greater than 1, so testing would refuse everything.
    const bool alphaTest = alphaThreshold_ < 1.0f;
    return coverage(*stencil_, getNodeToWorldTransform(), world, alphaTest, alphaThreshold_);
}

// The inequality flips the answer when inverted. Without a stencil nothing is covered, so no point
// passes unless the node is inverted.
bool ClippingNode::passesAt(const Vec2& world) const { return stencilCoversAt(world) != inverted_; }

void ClippingNode::onEnter() {
    Node::onEnter();
    // The stencil's actions (an animated hole) run while the clipping node is in the scene.
    if (stencil_ != nullptr && isRunning() && !stencil_->isRunning()) {
        // Holds a reference during the callback, which could otherwise free the stencil by
        // replacing it through setStencil.
        RefPtr<Node> keep(stencil_);
        stencil_->onEnter();
    }
}

// The stencil leaves before the node does, the reverse of the order in onEnter.
void ClippingNode::onExit() {
    if (stencil_ != nullptr && stencil_->isRunning()) {
        RefPtr<Node> keep(stencil_);
        stencil_->onExit();
    }
    Node::onExit();
}

void ClippingNode::cleanup() {
    Node::cleanup();
    if (stencil_ != nullptr) {
        RefPtr<Node> keep(stencil_);
        stencil_->cleanup();
    }
}

}  // namespace engine
