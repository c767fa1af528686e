// Builds widgets from layout nodes; the keys are documented in engine/LAYOUT.md.
#include "WidgetLayout.h"

#include "engine/Log.h"
#include "engine/Widget.h"

namespace engine {
namespace widgetlayout {
namespace {

const char* const kTag = "layout";

// The node's place in the layout leads the message. Callers carry on after it, so one bad key
// costs only that key and not the widget.
void wrongType(const LayoutNodeSpec& spec, const char* key, const char* expected) {
    logError(kTag, "%s: \"%s\" must be %s; skipped", spec.where.c_str(), key, expected);
}

// The three readers share one contract. A missing key returns false without a message, a value of
// another kind is logged and returns false, and out is written only when the result is true, so
// the caller's value survives a failure.
bool readBool(const LayoutNodeSpec& spec, const char* key, bool& out) {
    const LayoutProp* p = spec.prop(key);
    if (p == nullptr) return false;
    if (p->kind != LayoutProp::Kind::Bool) {
        wrongType(spec, key, "a bool");
        return false;
    }
    out = p->flag;
    return true;
}

bool readNumber(const LayoutNodeSpec& spec, const char* key, double& out) {
    const LayoutProp* p = spec.prop(key);
    if (p == nullptr) return false;
    if (p->kind != LayoutProp::Kind::Number) {
        wrongType(spec, key, "a number");
        return false;
    }
    out = p->number;
    return true;
}

bool readString(const LayoutNodeSpec& spec, const char* key, std::string& out) {
    const LayoutProp* p = spec.prop(key);
    if (p == nullptr) return false;
    if (p->kind != LayoutProp::Kind::String) {
        wrongType(spec, key, "a string");
        return false;
    }
    out = p->text;
    return true;
}

// One flag serves all three reads. That works because each setter runs only if its own read
// succeeded, so a value left by the previous key is never applied, and a missing key leaves the
// widget's own setting alone.
void applyWidgetKeys(const LayoutNodeSpec& spec, Widget* widget) {
    bool flag = false;
    if (readBool(spec, "enabled", flag)) widget->setEnabled(flag);
    if (readBool(spec, "touchEnabled", flag)) widget->setTouchEnabled(flag);
    if (readBool(spec, "swallow", flag)) widget->setSwallowTouches(flag);
}

// The picture of a Button ("normal"), ImageView or LoadingBar ("image"), with "source";
// the Sprite keys "frame" and "texture" name a frame or a file directly.
template <class Load>
void applyPicture(const LayoutNodeSpec& spec, const char* key, Load load) {
    // The widget's own key wins over "frame", and "frame" over "texture". A key of the wrong kind
    // is logged and then counts as missing, so the lower choices still apply. With none of them,
    // load is not called and the widget has no picture from here.
    std::string name;
    if (readString(spec, key, name)) {
        TextureSource source = TextureSource::Local;
        std::string text;
        // "source" is looked at only together with the widget's own key. For example, "normal":
        // "ok" with "source": "frame" calls load("ok", Frame); any text other than "frame" leaves
        // Local in place, and the picture still loads.
        if (readString(spec, "source", text)) {
            if (text == "frame")
                source = TextureSource::Frame;
            else if (text != "local")
                logError(kTag, "%s: \"source\" must be \"local\" or \"frame\", found \"%s\"; \"local\" is used",
                         spec.where.c_str(), text.c_str());
        }
        load(name, source);
    } else if (spec.frame) {
        load(*spec.frame, TextureSource::Frame);
    } else if (spec.texture) {
        load(*spec.texture, TextureSource::Local);
    }
}

Node* makeButton(const LayoutNodeSpec& spec) {
    Button* button = Button::create();
    if (button == nullptr) return nullptr;
    // The lambda holds a plain pointer, which is enough because applyPicture calls it before
    // returning and does not keep it.
    applyPicture(spec, "normal", [button](const std::string& n, TextureSource s) { button->loadTextureNormal(n, s); });
    applyWidgetKeys(spec, button);
    return button;
}

Node* makeImageView(const LayoutNodeSpec& spec) {
    ImageView* view = ImageView::create();
    if (view == nullptr) return nullptr;
    applyPicture(spec, "image", [view](const std::string& n, TextureSource s) { view->loadTexture(n, s); });
    applyWidgetKeys(spec, view);
    return view;
}

Node* makeLoadingBar(const LayoutNodeSpec& spec) {
    LoadingBar* bar = LoadingBar::create();
    if (bar == nullptr) return nullptr;
    applyPicture(spec, "image", [bar](const std::string& n, TextureSource s) { bar->loadTexture(n, s); });
    double percent = 0.0;
    // The value is only narrowed to float here; no range is checked on this side.
    if (readNumber(spec, "percent", percent)) bar->setPercent(static_cast<float>(percent));
    std::string direction;
    if (readString(spec, "direction", direction)) {
        if (direction == "left")
            bar->setDirection(LoadingBar::Direction::Left);
        else if (direction == "right")
            bar->setDirection(LoadingBar::Direction::Right);
        else
            logError(kTag, "%s: \"direction\" must be \"left\" or \"right\", found \"%s\"; skipped",
                     spec.where.c_str(), direction.c_str());
    }
    applyWidgetKeys(spec, bar);
    return bar;
}

// Shared by ScrollView and ListView, which is passed as its ScrollView base. An unknown direction
// is logged and leaves the view's current direction, and the remaining keys are still read.
void applyScrollKeys(const LayoutNodeSpec& spec, ScrollView* view) {
    std::string direction;
    if (readString(spec, "direction", direction)) {
        if (direction == "vertical")
            view->setDirection(ScrollView::Direction::Vertical);
        else if (direction == "horizontal")
            view->setDirection(ScrollView::Direction::Horizontal);
        else if (direction == "both")
            view->setDirection(ScrollView::Direction::Both);
        else if (direction == "none")
            view->setDirection(ScrollView::Direction::None);
        else
            logError(kTag, "%s: \"direction\" must be \"vertical\", \"horizontal\", \"both\" or \"none\", found \"%s\"; skipped",
                     spec.where.c_str(), direction.c_str());
    }
    bool flag = false;
    if (readBool(spec, "scrollBar", flag)) view->setScrollBarEnabled(flag);
    // None of the readers handles lists, so the property is checked by hand. The count is tested
    // before the elements are indexed. [640, 0] is accepted, while [640] and [640, -1] are logged
    // and leave the inner size alone.
    if (const LayoutProp* p = spec.prop("innerSize")) {
        if (p->kind == LayoutProp::Kind::Numbers && p->numbers.size() == 2 && p->numbers[0] >= 0 && p->numbers[1] >= 0)
            view->setInnerContainerSize(Size(static_cast<float>(p->numbers[0]), static_cast<float>(p->numbers[1])));
        else
            wrongType(spec, "innerSize", "[w, h] numbers not below 0");
    }
    applyWidgetKeys(spec, view);
}

Node* makeScrollView(const LayoutNodeSpec& spec) {
    ScrollView* view = ScrollView::create();
    if (view == nullptr) return nullptr;
    applyScrollKeys(spec, view);
    return view;
}

Node* makeListView(const LayoutNodeSpec& spec) {
    ListView* view = ListView::create();
    if (view == nullptr) return nullptr;
    applyScrollKeys(spec, view);
    double margin = 0.0;
    // The only key a list has beyond those of a scroll view.
    if (readNumber(spec, "itemsMargin", margin)) view->setItemsMargin(static_cast<float>(margin));
    return view;
}

Node* makePanel(const LayoutNodeSpec& spec) {
    Panel* panel = Panel::create();
    if (panel == nullptr) return nullptr;
    applyWidgetKeys(spec, panel);
    return panel;
}

}  // namespace

const std::map<std::string, LayoutLoader::Factory>& factories() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The keys are the type names as layouts write them, matched with case.
    static const std::map<std::string, LayoutLoader::Factory> types = {
        {"Button", makeButton},         {"ImageView", makeImageView}, {"LoadingBar", makeLoadingBar},
        {"ScrollView", makeScrollView}, {"ListView", makeListView},   {"Panel", makePanel},
    };
    return types;
}

}  // namespace widgetlayout

// Layouts can reach the factories above through the loader only once this has run.
void Widget::registerLayoutTypes() {
    for (const auto& [type, factory] : widgetlayout::factories()) LayoutLoader::registerType(type, factory);
}

}  // namespace engine
