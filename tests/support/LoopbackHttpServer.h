/*
 * Lets tests script HTTP replies and observe requests without leaving the machine. The constructor
 * binds a loopback port and starts an accept thread, which gives each connection its own thread
 * running serve. That thread reads the request head, counts a hit for its path, copies the path's
 * reply, waits on a gate if one is set, then writes and closes. Routes, hits, gates, the thread
 * list and the stop flag share one mutex, and one condition variable announces new hits, opened
 * gates and stopping. Routes should be set before the client asks, since an unknown path gets a
 * 404.
 */
#pragma once
// A small threaded HTTP/1.1 server on 127.0.0.1 for the tests of the HTTP client and its
// users: a thread per connection, one request per connection, replies set per path.
// A reply may wait for a named gate (opened by the test) or hang until the server stops.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LoopbackHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string gate;   // wait until open(gate)
        bool hang = false;  // never answer (until the server stops)
        bool sendLength = true;  // false: no Content-Length, the body ends with the connection

        using Headers = std::vector<std::pair<std::string, std::string>>;
        static Reply answer(int status, std::string body, Headers headers = {}) {
            Reply r;
            r.status = status;
            r.body = std::move(body);
            r.headers = std::move(headers);
            return r;
        }
        static Reply redirect(const std::string& location) { return answer(302, "", {{"Location", location}}); }
    };

    LoopbackHttpServer() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listenFd_ < 0) throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 makes the system pick a free port, so parallel runs don't collide; getsockname
        // below reads back the chosen one.
        addr.sin_port = 0;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0) {
            ::close(listenFd_);
            throw std::runtime_error("bind/listen on 127.0.0.1");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, once the socket listens and port_ is set; members declared after
        // acceptor_, such as mutex_, are already constructed when the body runs.
        acceptor_ = std::thread([this]() { acceptLoop(); });
    }

    ~LoopbackHttpServer() { stop(); }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Replaces any earlier reply for the path. The match is exact and includes the query, so
    // "/a?x=1" is not served by the route "/a".
    void route(const std::string& path, Reply reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = std::move(reply);
    }
    // A gate stays open for good, so requests arriving later pass it without waiting.
    void open(const std::string& gate) {
        std::lock_guard<std::mutex> lock(mutex_);
        openGates_.insert(gate);
        changed_.notify_all();
    }
    int hits(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    // Blocks until the path has been asked for `count` times (or the wait runs out).
    bool waitForHits(const std::string& path, int count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested before waiting, so hits that came earlier count too.
        return changed_.wait_for(lock, limit, [&]() { return hits_[path] >= count; });
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            // Set before the shutdown below wakes accept, so that the accept loop sees the flag
            // and returns.
            stopping_ = true;
            changed_.notify_all();
        }
        ::shutdown(listenFd_, SHUT_RDWR);
        if (acceptor_.joinable()) acceptor_.join();
        ::close(listenFd_);
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            threads.swap(connections_);
        }
        // Joined without the mutex, because serve needs it to wake from its wait and finish. The
        // accept thread has ended by now, so no connection can be added after the swap.
        for (auto& t : threads) t.join();
    }

private:
    void acceptLoop() {
        for (;;) {
            int fd = ::accept(listenFd_, nullptr, nullptr);
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                if (fd >= 0) ::close(fd);
                return;
            }
            if (fd < 0) continue;
            // Limits each blocking receive to 5 seconds, so a silent client can't hold its thread,
            // and thus stop(), forever.
            timeval tv{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            connections_.emplace_back([this, fd]() { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        std::string path;
        const size_t sp1 = request.find(' ');
        const size_t sp2 = sp1 == std::string::npos ? sp1 : request.find(' ', sp1 + 1);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, giving substr(4, 2), "/a". Without two
        // spaces the path stays empty.
        if (sp2 != std::string::npos) path = request.substr(sp1 + 1, sp2 - sp1 - 1);

        Reply reply;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Counted before any gate or hang, so a test can wait for the hit and then open the
            // gate.
            ++hits_[path];
            changed_.notify_all();
            auto it = routes_.find(path);
            if (it == routes_.end()) {
                reply.status = 404;
                reply.body = "not found";
            } else {
                // A copy, since the waits below release the mutex and route() may replace the
                // entry meanwhile.
                reply = it->second;
            }
            if (reply.hang) changed_.wait(lock, [&]() { return stopping_; });
            if (!reply.gate.empty()) {
                changed_.wait(lock, [&]() { return stopping_ || openGates_.count(reply.gate) > 0; });
            }
            if (stopping_) {
                ::close(fd);
                return;
            }
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n";
        if (reply.sendLength) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n";
        for (const auto& h : reply.headers) out += h.first + ": " + h.second + "\r\n";
        out += "\r\n" + reply.body;
        size_t sent = 0;
        while (sent < out.size()) {
            // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a vanished
            // client into an error instead of a SIGPIPE that would end the process.
            ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        // Reads off what the client still sends, such as a request body, until it closes or the
        // receive times out. Closing with unread data could reset the connection and lose the
        // reply.
        while (::recv(fd, buf, sizeof buf, 0) > 0) {
        }
        ::close(fd);
    }

    int listenFd_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::string, Reply> routes_;
    std::map<std::string, int> hits_;
    std::set<std::string> openGates_;
    std::vector<std::thread> connections_;
};
