/*
 * Runs HTTP GET requests on one background thread and delivers the results on the main thread.
 * send() copies the settings into a Job, files the request in the Book under a new id and wakes
 * the worker. run() feeds jobs to a libcurl multi handle; each ended transfer goes through
 * finish() and post() to Book::complete(), which calls the completion. The mutex guards only the
 * job queue and the stop flag, and the Book stays with the main thread. The first accepted send()
 * starts the thread, shutdown() joins it, and a later send() starts another.
 */
#include "engine/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <strings.h>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/Log.h"
#include "engine/MainThread.h"

namespace engine {
namespace httpdetail {

constexpr const char* kTag = "http";

// What the worker found out about one transfer.
struct Outcome {
    bool succeeded = false;
    // Stays 0 when no response code came in, as with a failed connection or a file URL.
    long status = 0;
    std::string body;
    std::string error;
};

// Everything a transfer needs, copied on the main thread: the worker never touches a Ref.
struct Job {
    uint64_t id = 0;
    std::string url;
    long connectTimeoutMs = 0;
    long transferTimeoutMs = 0;
    long maxRedirects = 0;
    std::size_t maxBodyBytes = 0;
    bool allowFile = false;
};

// Main-thread side: the requests whose completions have not run.
struct Book {
    HttpClient* client = nullptr;
    // Ids are not reused, even across a shutdown, so a late outcome cannot be matched to a newer
    // request.
    uint64_t nextId = 1;
    std::unordered_map<uint64_t, RefPtr<HttpRequest>> inFlight;

    void complete(uint64_t id, Outcome&& outcome) {
        auto it = inFlight.find(id);
        if (it == inFlight.end()) return;  // cancelled by a shutdown
        // The request leaves the map before its completion runs, so the completion may call send()
        // or shutdown() and change the map freely. The local reference keeps the request alive
        // until the end.
        RefPtr<HttpRequest> request = std::move(it->second);
        inFlight.erase(it);
        auto* response = new HttpResponse();
        // Autoreleased, so a completion that wants the response for longer must retain it.
        response->autorelease();
        response->request_ = request;
        response->succeeded_ = outcome.succeeded;
        response->status_ = outcome.status;
        response->body_ = std::move(outcome.body);
        response->error_ = std::move(outcome.error);
        if (const HttpRequest::Completion& completion = request->getCompletion()) completion(client, response);
    }
};

struct Worker {
    std::mutex mutex;
    std::deque<Job> incoming;
    bool stopping = false;
    CURLM* multi = nullptr;  // made and freed by the main thread around the worker's life
    std::thread thread;
    // Weak, so that a running thread does not keep the Book of a destroyed client alive.
    std::weak_ptr<Book> book;
};

namespace {

// Lives on the heap at a fixed address, because libcurl keeps pointers to it and to its error
// buffer until drop() cleans up the handle.
struct Transfer {
    Job job;
    CURL* easy = nullptr;
    std::string body;
    bool overCap = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Tested before appending, so the body never grows past the cap. With a cap of 10 and 6 bytes
    // held, a chunk of 4 is taken and a chunk of 5 aborts. The flag lets finish() name the cap
    // instead of libcurl's general write error.
    if (transfer->body.size() + bytes > transfer->job.maxBodyBytes) {
        transfer->overCap = true;
        return 0;  // aborts the transfer
    }
    transfer->body.append(data, bytes);
    return bytes;
}

Transfer* begin(CURLM* multi, Job&& job) {
    auto* transfer = new Transfer();
    transfer->job = std::move(job);
    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    const Job& j = transfer->job;
    curl_easy_setopt(easy, CURLOPT_URL, j.url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its timeouts, which is needed off the main thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, j.allowFile ? "http,https,file" : "http,https");
    // A server must not send us into the local files.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With a limit of 0 a redirect is not followed; the 3xx response itself becomes the result,
    // and finish() reports it as a failure.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, j.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, j.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, j.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, j.transferTimeoutMs);
    // Refuses a body early when its size is announced; onBody() enforces the cap when it is not.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(j.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    curl_multi_add_handle(multi, easy);
    return transfer;
}

Outcome finish(Transfer* transfer, CURLcode result) {
    Outcome out;
    // Read before the result is checked, so a failed transfer still reports the status it got: a
    // 200 whose body breaks the cap gives status 200, an error and an empty body.
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &out.status);
    if (result != CURLE_OK) {
        if (transfer->overCap || result == CURLE_FILESIZE_EXCEEDED) {
            out.error = "body over the cap of " + std::to_string(transfer->job.maxBodyBytes) + " bytes";
        } else {
            out.error = transfer->errorBuffer[0] != '\0' ? transfer->errorBuffer : curl_easy_strerror(result);
        }
        return out;
    }
    const char* scheme = nullptr;
    curl_easy_getinfo(transfer->easy, CURLINFO_SCHEME, &scheme);
    const bool file = scheme != nullptr && strcasecmp(scheme, "file") == 0;
    // File URLs have no status code, so 0 counts as success for them alone. Other statuses outside
    // 200 to 299 fail but keep their body: a 404 delivers its page together with "HTTP status
    // 404".
    out.succeeded = (out.status >= 200 && out.status < 300) || (file && out.status == 0);
    if (!out.succeeded) out.error = "HTTP status " + std::to_string(out.status);
    out.body = std::move(transfer->body);
    return out;
}

void drop(CURLM* multi, Transfer* transfer) {
    // The order matters: the handle must leave the multi handle before its cleanup, and the
    // Transfer goes last because libcurl still points into it until then.
    curl_multi_remove_handle(multi, transfer->easy);
    curl_easy_cleanup(transfer->easy);
    delete transfer;
}

void post(const std::weak_ptr<Book>& book, uint64_t id, Outcome&& outcome) {
    // The weak pointer is locked only on the main thread, when the task runs; if the Book is gone
    // by then, the outcome is dropped.
    MainThreadQueue::post([book, id, outcome = std::move(outcome)]() mutable {
        if (auto b = book.lock()) b->complete(id, std::move(outcome));
    });
}

void run(std::shared_ptr<Worker> worker) {
    CURLM* multi = worker->multi;
    std::deque<Job> waiting;
    std::map<CURL*, Transfer*> active;
    for (;;) {
        {
            // The lock is held just long enough to move the jobs over, so send() never waits for
            // network work. On a stop, jobs still queued are abandoned without an outcome.
            std::lock_guard<std::mutex> lock(worker->mutex);
            if (worker->stopping) break;
            while (!worker->incoming.empty()) {
                waiting.push_back(std::move(worker->incoming.front()));
                worker->incoming.pop_front();
            }
        }
        // Jobs beyond kMaxActive wait here in the order they were sent.
        while (!waiting.empty() && active.size() < static_cast<size_t>(HttpClient::kMaxActive)) {
            Transfer* t = begin(multi, std::move(waiting.front()));
            waiting.pop_front();
            active[t->easy] = t;
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        bool finished = false;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = active.find(msg->easy_handle);
            if (it == active.end()) continue;
            Transfer* t = it->second;
            active.erase(it);
            // Copied out because the message is no longer valid once drop() removes the handle.
            // finish() must also come before drop(), as it queries the handle.
            const CURLcode result = msg->data.result;
            post(worker->book, t->job.id, finish(t, result));
            drop(multi, t);
            finished = true;
        }
        // Sleeping now could leave a free slot unused for up to a second.
        if (finished && !waiting.empty()) continue;  // start the next ones before sleeping
        // Returns on network activity, on curl_multi_wakeup() or after 1000 ms at the latest.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& entry : active) drop(multi, entry.second);
}

// Never below 1, because libcurl takes 0 as its default connect timeout or as no transfer limit.
// 2.5 becomes 2500, and 0.0004 rounds to 0 and becomes 1.
long toMs(double seconds) { return std::max(1L, static_cast<long>(std::lround(seconds * 1000.0))); }

}  // namespace
}  // namespace httpdetail

using httpdetail::Book;
using httpdetail::Job;
using httpdetail::Worker;

HttpRequest* HttpRequest::create() {
    auto* request = new HttpRequest();
    request->autorelease();
    return request;
}

HttpClient& HttpClient::instance() {
    static HttpClient* client = new HttpClient();  // never destroyed: requests may hold game objects
    return *client;
}

HttpClient::HttpClient() : book_(std::make_shared<Book>()) {
    static std::once_flag once;
    std::call_once(once, []() { curl_global_init(CURL_GLOBAL_DEFAULT); });
    book_->client = this;
}

HttpClient::~HttpClient() { shutdown(); }

void HttpClient::startWorker() {
    if (worker_) return;
    auto worker = std::make_shared<Worker>();
    // The handle and the Book must be set before the thread starts, since run() reads them without
    // the lock.
    worker->multi = curl_multi_init();
    worker->book = book_;
    worker->thread = std::thread(httpdetail::run, worker);
    worker_ = std::move(worker);
}

void HttpClient::send(HttpRequest* request) {
    // A refused request is only logged; its completion does not run.
    if (request == nullptr || request->getURL().empty()) {
        logError(httpdetail::kTag, "refused a request without a URL");
        return;
    }
    startWorker();
    Job job;
    job.id = book_->nextId++;
    job.url = request->getURL();
    // The settings are copied per request, so changing them later affects only later sends.
    job.connectTimeoutMs = httpdetail::toMs(connectTimeout_);
    job.transferTimeoutMs = httpdetail::toMs(transferTimeout_);
    job.maxRedirects = maxRedirects_;
    job.maxBodyBytes = maxBodyBytes_;
    job.allowFile = fileURLsAllowed_;
    // The Book's reference keeps the request alive until its completion or a shutdown. Sending one
    // request twice makes two entries and two completions.
    book_->inFlight.emplace(job.id, RefPtr<HttpRequest>(request));
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->incoming.push_back(std::move(job));
    }
    // One of the few multi calls libcurl allows while another thread uses the handle. Without it
    // the job could wait out the worker's poll.
    curl_multi_wakeup(worker_->multi);
}

// Also counts transfers that have ended but whose completion has not run yet.
std::size_t HttpClient::getPendingCount() const { return book_->inFlight.size(); }

void HttpClient::shutdown() {
    if (worker_) {
        {
            // The lock must be released before join(), as the worker needs it to see the flag. The
            // multi handle is freed only after the join, when run() has dropped its transfers.
            std::lock_guard<std::mutex> lock(worker_->mutex);
            worker_->stopping = true;
        }
        curl_multi_wakeup(worker_->multi);
        worker_->thread.join();
        curl_multi_cleanup(worker_->multi);
        worker_.reset();
    }
    // Completions already queued for the main thread find nothing and do nothing.
    auto cancelled = std::move(book_->inFlight);
    // A moved-from map may still hold entries, so it is emptied explicitly. The requests are
    // released when the local map goes out of scope, by which time the Book is already empty.
    book_->inFlight.clear();
}

void HttpClient::setConnectTimeout(double seconds) { connectTimeout_ = seconds; }
double HttpClient::getConnectTimeout() const { return connectTimeout_; }
void HttpClient::setTransferTimeout(double seconds) { transferTimeout_ = seconds; }
double HttpClient::getTransferTimeout() const { return transferTimeout_; }
// Negative counts become 0, which turns redirects off.
void HttpClient::setMaxRedirects(int count) { maxRedirects_ = std::max(0, count); }
int HttpClient::getMaxRedirects() const { return maxRedirects_; }
void HttpClient::setMaxBodyBytes(std::size_t bytes) { maxBodyBytes_ = bytes; }
std::size_t HttpClient::getMaxBodyBytes() const { return maxBodyBytes_; }

}  // namespace engine
