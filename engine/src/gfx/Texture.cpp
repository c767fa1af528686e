/*
 * Loads pictures into textures and caches them by resolved path, either at once through addImage
 * or in the background through addImageAsync. A background request is queued for a single worker
 * thread, which reads and decodes the file and posts the result to the main-thread queue; there
 * deliver builds the texture, caches it and runs the callback. The request table and the textures
 * belong to the main thread, while what the worker shares is guarded by the mutex in Async. A
 * synchronous load of a picture the worker is decoding, or has just decoded, takes that result
 * instead of reading the file again.
 */
#include "engine/Texture.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "ImageDecode.h"
#include "engine/FileLayer.h"
#include "engine/Log.h"
#include "engine/MainThread.h"

namespace engine {

namespace {
const char* const kTag = "texture";
}  // namespace

// ---------------------------------------------------------------- Image

Image* Image::create() {
    auto* image = new Image();
    image->autorelease();
    return image;
}

bool Image::initWithBytes(const std::string& bytes) {
    imagedecode::Pixels px;
    std::string error;
    if (!imagedecode::decode(bytes, px, error)) {
        // A failed decode empties the image, so pixels of an earlier load cannot be mistaken for
        // the new ones.
        setPixels(0, 0, {});
        return false;
    }
    setPixels(px.width, px.height, std::move(px.rgba));
    return true;
}

void Image::setPixels(int width, int height, std::vector<uint8_t> rgba) {
    // Either the buffer holds exactly four bytes per pixel or the image is empty: 2 by 3 pixels
    // need 24 bytes. The factors are widened before multiplying, because the product of two large
    // ints could overflow.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        width_ = height_ = 0;
        rgba_.clear();
        return;
    }
    width_ = width;
    height_ = height;
    rgba_ = std::move(rgba);
}

// ---------------------------------------------------------------- Texture2D

Texture2D* Texture2D::createWithImage(Image* image, const std::string& path) {
    if (image == nullptr) return nullptr;
    auto* texture = new Texture2D();
    texture->width_ = image->getWidth();
    texture->height_ = image->getHeight();
    texture->rgba_ = image->getPixels();
    texture->path_ = path;
    texture->autorelease();
    return texture;
}

// ---------------------------------------------------------------- TextureCache

struct TextureCache::Async {
    struct Job {
        uint64_t id;
        std::string path;
        std::string key;
        bool read;  // false: already cached, only keep the order
    };
    struct Request {
        std::string path;
        std::function<void(Texture2D*)> callback;
        // Holds the texture from request to delivery, so clearing the cache in between does not
        // lose it.
        RefPtr<Texture2D> cached;
    };

    // Worker side (guarded by mutex).
    std::mutex mutex;
    std::condition_variable wake;
    // Signalled when the worker has no job left; waitForAsync sleeps on it.
    std::condition_variable idle;
    std::deque<Job> jobs;
    // Stays true until the finished job has been posted to the main thread, not just until it is
    // decoded.
    bool busy = false;
    bool stop = false;
    std::thread worker;
    std::string decodingKey;  // the picture the worker reads and decodes now ("" none)
    // Decodes done and not yet delivered, by key: a synchronous load takes them.
    std::map<std::string, std::shared_ptr<imagedecode::Decoded>> finished;
    std::condition_variable decodedReady;

    // Main-thread side.
    std::map<uint64_t, Request> requests;
    // Each request gets the next number, and that number links its job to its entry in requests.
    uint64_t nextId = 0;
    bool synchronous = false;
};

namespace imagedecode {

struct Decoded {
    Pixels pixels;
    std::string error;
    bool taken = false;  // the pixels went to a synchronous load of the same picture
};

}  // namespace imagedecode

namespace {

using imagedecode::Decoded;

// Called by the worker as well as by synchronous loads, so it touches no cache state. Callers
// judge success by an empty error.
Decoded readAndDecode(const std::string& path) {
    Decoded d;
    const std::string bytes = FileLayer::instance().readBytes(path);
    if (bytes.empty()) {
        d.error = "file not found or empty";
        return d;
    }
    imagedecode::decode(bytes, d.pixels, d.error);
    return d;
}

}  // namespace

// A sheet is held once, not once more per copy.
Texture2D* TextureCache::makeTexture(imagedecode::Pixels&& px, const std::string& path) {
    auto* texture = new Texture2D();
    // Pixels whose count does not match their size are left out, and the texture then carries only
    // its path.
    if (px.width > 0 && px.height > 0 &&
        px.rgba.size() == static_cast<size_t>(px.width) * static_cast<size_t>(px.height) * 4) {
        texture->width_ = px.width;
        texture->height_ = px.height;
        texture->rgba_ = std::move(px.rgba);
    }
    texture->path_ = path;
    texture->autorelease();
    return texture;
}

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

TextureCache::TextureCache() : async_(new Async) {}

TextureCache::~TextureCache() {
    {
        // stop is set under the mutex so that the worker cannot test it, miss the notification and
        // sleep on. The join comes before the shared state is destroyed, since the worker uses it
        // to the end.
        std::lock_guard<std::mutex> lock(async_->mutex);
        async_->stop = true;
    }
    async_->wake.notify_all();
    if (async_->worker.joinable()) async_->worker.join();
}

std::string TextureCache::keyFor(const std::string& path) const {
    std::string full = FileLayer::instance().fullPath(path);
    // Different spellings of a path that resolve to one file share one key. A path that cannot be
    // resolved serves as its own key.
    return full.empty() ? path : full;
}

Texture2D* TextureCache::get(const std::string& path) const {
    if (path.empty()) return nullptr;
    return textures_.at(keyFor(path));
}

Texture2D* TextureCache::addImage(const std::string& path) {
    if (path.empty()) {
        logError(kTag, "addImage: empty path");
        return nullptr;
    }
    const std::string key = keyFor(path);
    if (Texture2D* t = textures_.at(key)) return t;
    Decoded d;
    if (!takeAsyncDecode(key, d)) d = readAndDecode(path);
    // A failure is not remembered, so the next request for the same path tries the file again.
    if (!d.error.empty()) {
        logError(kTag, "cannot load \"%s\": %s", path.c_str(), d.error.c_str());
        return nullptr;
    }
    Texture2D* texture = makeTexture(std::move(d.pixels), path);
    textures_.insert(key, texture);
    return texture;
}

bool TextureCache::takeAsyncDecode(const std::string& key, Decoded& out) {
    Async& a = *async_;
    std::unique_lock<std::mutex> lock(a.mutex);
    // Queued requests of this picture will find it in the cache when they complete.
    for (Async::Job& job : a.jobs) {
        if (job.key == key) job.read = false;
    }
    // This blocks only while the worker is decoding this very picture. If it is idle or busy with
    // another one, the predicate holds at once and the lookup below decides.
    a.decodedReady.wait(lock, [&a, &key]() { return a.decodingKey != key || a.finished.count(key) != 0; });
    auto it = a.finished.find(key);
    if (it == a.finished.end()) return false;
    out.pixels = std::move(it->second->pixels);
    out.error = it->second->error;
    // The worker's posted completion shares this object. The flag tells it that the missing pixels
    // were taken and are not a failure.
    it->second->taken = true;
    a.finished.erase(it);
    return true;
}

void TextureCache::addImageAsync(const std::string& path, std::function<void(Texture2D*)> callback) {
    Async& a = *async_;
    const uint64_t id = ++a.nextId;
    Async::Request req;
    req.path = path;
    req.callback = std::move(callback);
    req.cached = get(path);
    const bool read = !req.cached;
    // Registered before the job is handed over, because deliver treats an id without an entry as
    // cancelled.
    a.requests.emplace(id, std::move(req));

    if (a.synchronous) {
        auto decoded = std::make_shared<Decoded>();
        // In this mode the file is read on the calling thread, but the result still goes through
        // the main-thread queue like a worker's.
        if (read) *decoded = readAndDecode(path);
        MainThreadQueue::post([this, id, path, decoded]() {
            deliver(id, path, std::move(decoded->pixels), decoded->error);
        });
        return;
    }
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        // A picture that is already cached is queued too, without reading, so callbacks keep the
        // order of the requests.
        a.jobs.push_back(Async::Job{id, path, keyFor(path), read});
        // The thread starts with the first background request and then serves all later ones.
        if (!a.worker.joinable()) {
            a.worker = std::thread([this]() {
                Async& w = *async_;
                std::unique_lock<std::mutex> lk(w.mutex);
                for (;;) {
                    w.wake.wait(lk, [&w]() { return w.stop || !w.jobs.empty(); });
                    // Tested before the queue is looked at, so jobs still waiting at shutdown are
                    // dropped.
                    if (w.stop) return;
                    Async::Job job = std::move(w.jobs.front());
                    w.jobs.pop_front();
                    w.busy = true;
                    // Set under the same lock that removed the job, so a synchronous load finds
                    // the picture either queued or being decoded, with no gap between the two.
                    if (job.read) w.decodingKey = job.key;
                    lk.unlock();
                    auto decoded = std::make_shared<Decoded>();
                    if (job.read) {
                        *decoded = readAndDecode(job.path);
                        lk.lock();
                        // The result is stored and the key cleared under one lock, so a waiting
                        // load wakes to find the finished entry.
                        w.finished[job.key] = decoded;
                        w.decodingKey.clear();
                        w.decodedReady.notify_all();
                        lk.unlock();
                    }
                    const uint64_t jobId = job.id;
                    const std::string jobPath = job.path;
                    const std::string jobKey = job.key;
                    const bool jobRead = job.read;
                    MainThreadQueue::post([this, jobId, jobPath, jobKey, jobRead, decoded]() {
                        if (jobRead) {
                            std::lock_guard<std::mutex> guard(async_->mutex);
                            auto it = async_->finished.find(jobKey);
                            // A later job for the same picture may have replaced the entry, so it
                            // is erased only if it is still this job's own result.
                            if (it != async_->finished.end() && it->second == decoded) async_->finished.erase(it);
                        }
                        // For a taken result the error is blanked. With no error and no pixels,
                        // deliver looks in the cache and, failing that, loads the picture afresh.
                        deliver(jobId, jobPath, std::move(decoded->pixels),
                                decoded->taken ? std::string() : decoded->error);
                    });
                    lk.lock();
                    w.busy = false;
                    if (w.jobs.empty()) w.idle.notify_all();
                }
            });
        }
    }
    a.wake.notify_one();
}

void TextureCache::deliver(uint64_t id, const std::string& path, imagedecode::Pixels&& pixels,
                           const std::string& error) {
    auto it = async_->requests.find(id);
    if (it == async_->requests.end()) return;  // cancelled
    // The entry is moved out and erased before the callback runs, so the callback may queue or
    // cancel requests without touching this one.
    Async::Request req = std::move(it->second);
    async_->requests.erase(it);

    RefPtr<Texture2D> texture = req.cached;
    if (!texture) {
        const std::string key = keyFor(path);
        texture = textures_.at(key);  // loaded meanwhile by another request or by addImage
        if (!texture && error.empty() && pixels.rgba.empty()) {
            // Its pixels went to a synchronous load whose texture has left the cache since.
            texture = addImage(path);
        } else if (!texture && error.empty()) {
            texture = makeTexture(std::move(pixels), path);
            textures_.insert(key, texture.get());
        }
    }
    if (!texture) logError(kTag, "cannot load \"%s\" asynchronously: %s", path.c_str(), error.c_str());
    // A failed load still runs the callback, with null, so a caller counting its pending pictures
    // gets an answer for each that was not cancelled.
    if (req.callback) req.callback(texture.get());
}

void TextureCache::setSynchronousAsync(bool on) { async_->synchronous = on; }
bool TextureCache::isSynchronousAsync() const { return async_->synchronous; }

void TextureCache::waitForAsync() {
    Async& a = *async_;
    std::unique_lock<std::mutex> lock(a.mutex);
    // This waits for the worker only. The callbacks have been posted by then, but still have to
    // run from the main-thread queue.
    a.idle.wait(lock, [&a]() { return a.jobs.empty() && !a.busy; });
}

void TextureCache::cancelAsync() {
    // Jobs already queued are not withdrawn. They run to the end, and deliver drops them because
    // their ids are gone.
    async_->requests.clear();
    std::lock_guard<std::mutex> lock(async_->mutex);
    async_->finished.clear();
}

// Counts requests not yet delivered, so it can be above zero right after waitForAsync.
std::size_t TextureCache::getPendingAsyncCount() const { return async_->requests.size(); }

void TextureCache::removeTexture(const std::string& path) { textures_.erase(keyFor(path)); }

void TextureCache::clear() { textures_.clear(); }

}  // namespace engine
