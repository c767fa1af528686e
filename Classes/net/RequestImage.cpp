/*
 * Fetches a picture in two steps: a GET is sent, and its completion decodes the body and
 * dispatches the result under the caller's event name. Replies may arrive in another order than
 * the requests, so listeners match a picture to its place by the index.
 */
#include "net/RequestImage.h"

#include "engine/SceneRunner.h"

ImageInfo* ImageInfo::create() { return engine::createAutoreleased<ImageInfo>(); }

RequestImage* RequestImage::create() { return engine::createAutoreleased<RequestImage>(); }

void RequestImage::requestGoodsImageFromWeb(const std::string& url, const std::string& eventName, int index) {
    if (url.empty()) return;
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setURL(url);
    request->setMethod(engine::HttpRequest::Method::Get);
    // Captures the name by copy: the parameter is a reference, and the caller's string may be gone
    // when the reply comes.
    request->setCompletion([eventName, index](engine::HttpClient* client, engine::HttpResponse* response) {
        onHttpRequestCompleted_head(client, response, eventName, index);
    });
    engine::HttpClient::instance().send(request);
}

void RequestImage::onHttpRequestCompleted_head(engine::HttpClient* /*client*/, engine::HttpResponse* response,
                                               const std::string& eventName, int index) {
    if (response == nullptr || !response->isSucceed() || response->getBody().empty()) return;
    engine::Image* image = engine::Image::create();
    if (!image->initWithBytes(response->getBody())) return;
    ImageInfo* info = ImageInfo::create();
    info->index = index;
    info->image = image;
    engine::SceneRunner::instance().getEventDispatcher().dispatchCustom(eventName, info);
}
