#pragma once
// Decoded pictures, textures and the texture cache.
//
// Headless: a texture keeps its size and pixels; nothing is uploaded anywhere. The cache
// and the textures are main-thread objects; only decoding runs on the cache's worker.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace engine {

namespace imagedecode {
struct Pixels;
struct Decoded;
}

class Image : public Ref {
public:
    static Image* create();  // an empty image (no pixels)
    // Recognises PNG or JPEG from the data. On failure the image holds no pixels (zero
    // size) and false is returned; nothing is logged here.
    bool initWithBytes(const std::string& bytes);
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    bool hasPixels() const { return !rgba_.empty(); }
    // RGBA8, rows top to bottom.
    const std::vector<uint8_t>& getPixels() const { return rgba_; }
    // For the texture cache's worker: takes decoded pixels.
    void setPixels(int width, int height, std::vector<uint8_t> rgba);

private:
    Image() = default;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> rgba_;
};

class Texture2D : public Ref {
public:
    // A texture of the image's size; an image without pixels gives a 0 × 0 texture that
    // shows nothing. A null image gives nullptr.
    static Texture2D* createWithImage(Image* image, const std::string& path = "");
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    // The path it was loaded by ("" when made from an image in code).
    const std::string& getPath() const { return path_; }
    bool hasPixels() const { return !rgba_.empty(); }
    const std::vector<uint8_t>& getPixels() const { return rgba_; }

private:
    friend class TextureCache;
    Texture2D() = default;
    int width_ = 0;
    int height_ = 0;
    std::string path_;
    std::vector<uint8_t> rgba_;
};

class TextureCache {
public:
    static TextureCache& instance();

    // Reads the file through the FileLayer and decodes it; cached by path, so a second
    // call returns the same texture. nullptr (logged) when the file is missing or is not
    // a picture; failures are not cached. A picture an asynchronous request is decoding
    // is waited for and shared, and one still queued is decoded here once for both.
    Texture2D* addImage(const std::string& path);
    // The cached texture or nullptr.
    Texture2D* get(const std::string& path) const;
    // Reads and decodes on the cache's worker thread; the callback runs on the main
    // thread through MainThreadQueue (inside a frame), once per request, with the texture
    // (also left in the cache under its path) or nullptr when the load failed. Requests
    // complete in the order they were made. A path already cached completes at the next
    // frame without touching the worker.
    void addImageAsync(const std::string& path, std::function<void(Texture2D*)> callback);
    // Tests: requests are read and decoded at once on the calling thread; their
    // completions still wait for the next frame's main-thread queue.
    void setSynchronousAsync(bool on);
    bool isSynchronousAsync() const;
    // Blocks until the worker has posted the completions of every request made so far.
    void waitForAsync();
    // Async requests whose callbacks have not run yet complete without calling them.
    void cancelAsync();
    std::size_t getPendingAsyncCount() const;

    void removeTexture(const std::string& path);
    // Forgets every texture (the textures live on while something else holds them).
    void clear();
    std::size_t size() const { return textures_.size(); }

    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

private:
    TextureCache();
    std::string keyFor(const std::string& path) const;
    // Hands over the worker's decode of the picture when it is busy with it (waiting for
    // the end) and drops the reads of queued requests for it; false: decode it yourself.
    bool takeAsyncDecode(const std::string& key, imagedecode::Decoded& out);
    // The texture takes the decoded pixels.
    static Texture2D* makeTexture(imagedecode::Pixels&& px, const std::string& path);
    void deliver(uint64_t id, const std::string& path, imagedecode::Pixels&& pixels,
                 const std::string& error);

    RefMap<std::string, Texture2D> textures_;
    struct Async;
    std::unique_ptr<Async> async_;
};

}  // namespace engine
