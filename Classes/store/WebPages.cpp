/*
 * Passes an address to the application object and returns its answer, or logs and returns false
 * without one.
 */
#include "store/WebPages.h"

#include "engine/Log.h"
#include "engine/SceneRunner.h"

namespace webpages {

bool open(const std::string& url) {
    engine::Application* app = engine::Application::instance();
    if (app == nullptr) {
        engine::logError("webpages", "no application to open %s", url.c_str());
        return false;
    }
    return app->openURL(url);
}

}  // namespace webpages
