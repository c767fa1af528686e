/*
 * Implements a widget that shows one picture, with the two overrides that supply an empty instance
 * for a clone and copy the picture into it.
 */
#include "engine/Widget.h"

namespace engine {

ImageView* ImageView::create() { return createAutoreleased<ImageView>(); }

ImageView* ImageView::create(const std::string& name, TextureSource source) {
    ImageView* view = create();
    if (view != nullptr) view->loadTexture(name, source);
    return view;
}

void ImageView::loadTexture(const std::string& name, TextureSource source) {
    loadPicture(picture_, name, source, "image view");
}

Widget* ImageView::createCloneInstance() const { return ImageView::create(); }

void ImageView::copySpecialProperties(const Widget* source) {
    // A source of another type, or null, leaves the picture as it was.
    if (auto* from = dynamic_cast<const ImageView*>(source)) picture_ = from->picture_;
}

}  // namespace engine
