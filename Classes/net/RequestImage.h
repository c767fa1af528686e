// Picture download: one GET per picture through the engine's HTTP client; a reply that
// holds a picture is dispatched as the caller's custom event with an ImageInfo.
#pragma once

#include <string>

#include "engine/Http.h"
#include "engine/Ref.h"
#include "engine/Texture.h"

// User data of the picture event; lives for the dispatch (autoreleased).
class ImageInfo : public engine::Ref {
public:
    static ImageInfo* create();
    bool init() { return true; }

    int index = 0;
    engine::RefPtr<engine::Image> image;
};

class RequestImage : public engine::Ref {
public:
    static RequestImage* create();
    bool init() { return true; }

    // Downloads url; if the reply succeeds (2xx) and its body is a picture, the custom
    // event eventName is dispatched with {index, image}. Anything else ends silently. An
    // empty url issues nothing. The requester may be released at once: the completion
    // keeps only the event name and the index.
    void requestGoodsImageFromWeb(const std::string& url, const std::string& eventName, int index);

    static void onHttpRequestCompleted_head(engine::HttpClient* client, engine::HttpResponse* response,
                                            const std::string& eventName, int index);
};
