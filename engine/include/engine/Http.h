#pragma once
// HTTP client (libcurl), for GET requests whose replies come back in the frame loop.
//
// Contract:
// - send() is called on the main thread and returns at once. The client keeps the request
//   alive until its completion has run; the caller may release its own reference right away.
// - Transfers run on the client's worker thread (one curl multi handle, at most
//   getMaxActive() transfers at a time, the rest waiting in order of sending).
// - Each completion runs on the main thread, from MainThreadQueue (inside a frame), once per
//   request, with a response holding the status code, the body and an error text. Replies
//   complete in the order they finish, not in the order they were sent.
// - Connect and whole-transfer timeouts apply to every transfer; redirects are followed up
//   to getMaxRedirects(); a body larger than getMaxBodyBytes() ends the transfer with an
//   error and no body. Schemes: http and https; file only when the host allows it
//   (setFileURLsAllowed), and only as the request's own URL, never as a redirect target.
// - shutdown() cancels every transfer not yet completed and stops the worker; their
//   completions never run (also those already queued for the main thread). A later send()
//   starts the worker again. The destructor shuts down.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Ref.h"

namespace engine {

class HttpClient;
class HttpResponse;

namespace httpdetail {
struct Book;
struct Worker;
}  // namespace httpdetail

class HttpRequest : public Ref {
public:
    enum class Method { Get };
    using Completion = std::function<void(HttpClient* client, HttpResponse* response)>;

    static HttpRequest* create();

    void setURL(const std::string& url) { url_ = url; }
    const std::string& getURL() const { return url_; }
    void setMethod(Method method) { method_ = method; }
    Method getMethod() const { return method_; }
    // Free for the caller; the client only hands it back.
    void setTag(const std::string& tag) { tag_ = tag; }
    const std::string& getTag() const { return tag_; }
    void setCompletion(Completion completion) { completion_ = std::move(completion); }
    const Completion& getCompletion() const { return completion_; }

private:
    HttpRequest() = default;
    std::string url_;
    Method method_ = Method::Get;
    std::string tag_;
    Completion completion_;
};

class HttpResponse : public Ref {
public:
    HttpRequest* getRequest() const { return request_.get(); }
    // The transfer completed and the server answered 2xx (a file:// read that completed
    // counts as success).
    bool isSucceed() const { return succeeded_; }
    // The HTTP status of the last answer (after redirects); 0 when none came.
    long getStatusCode() const { return status_; }
    // Empty on a transport error or when the body was over the cap.
    const std::string& getBody() const { return body_; }
    // "" when it succeeded; otherwise what went wrong (a transport error, the body cap,
    // or the HTTP status that was not 2xx).
    const std::string& getErrorText() const { return error_; }

private:
    friend struct httpdetail::Book;
    HttpResponse() = default;
    RefPtr<HttpRequest> request_;
    bool succeeded_ = false;
    long status_ = 0;
    std::string body_;
    std::string error_;
};

class HttpClient {
public:
    // The process's client.
    static HttpClient& instance();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A null request or one with an empty URL is refused (logged, no completion).
    void send(HttpRequest* request);
    // Sent requests whose completions have not run yet.
    std::size_t getPendingCount() const;
    void shutdown();

    // Settings read when a transfer starts.
    void setConnectTimeout(double seconds);
    double getConnectTimeout() const;
    void setTransferTimeout(double seconds);
    double getTransferTimeout() const;
    void setMaxRedirects(int count);
    int getMaxRedirects() const;
    void setMaxBodyBytes(std::size_t bytes);
    std::size_t getMaxBodyBytes() const;
    // Off by default: addresses often come from outside (a friend's picture), and a file
    // address would read the device's own files. The desktop host turns it on.
    void setFileURLsAllowed(bool allowed) { fileURLsAllowed_ = allowed; }
    bool isFileURLsAllowed() const { return fileURLsAllowed_; }
    int getMaxActive() const { return kMaxActive; }

    static constexpr double kDefaultConnectTimeout = 10.0;
    static constexpr double kDefaultTransferTimeout = 30.0;
    static constexpr int kDefaultMaxRedirects = 5;
    static constexpr std::size_t kDefaultMaxBodyBytes = 4u << 20;
    static constexpr int kMaxActive = 6;

private:
    void startWorker();

    std::shared_ptr<httpdetail::Book> book_;      // main thread: the requests in flight
    std::shared_ptr<httpdetail::Worker> worker_;  // shared with the worker thread
    double connectTimeout_ = kDefaultConnectTimeout;
    double transferTimeout_ = kDefaultTransferTimeout;
    int maxRedirects_ = kDefaultMaxRedirects;
    std::size_t maxBodyBytes_ = kDefaultMaxBodyBytes;
    bool fileURLsAllowed_ = false;
};

}  // namespace engine
