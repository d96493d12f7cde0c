// A server on loopback in a thread of the test program (remote_bitbang, or
// XVC with ServedXvcBoard), serving a simulated board, and the accounts of
// the clients it served.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "remote/bitbang_server.h"
#include "remote/xvc_server.h"

namespace morlo::remote::test {

// Runs a server's serve loop on a thread of its own for as long as the object lives. The
// constructor listens before it starts that thread, so clients can connect as soon as construction
// ends. The loop's two callbacks run on that thread and append log lines and client accounts under
// one mutex, which the test's thread takes to read them.
template <typename Server, typename Board>
class Served {
public:
    explicit Served(const Board &board, int stallTimeoutMs = 60000) : Served(board, stallOnly(stallTimeoutMs)) {}
    Served(const Board &board, const ServerOptions &options) : server_(board) {
        std::string error;
        listening_ = server_.listen(options, &error);
        EXPECT_TRUE(listening_) << error;
        // With no thread started, the destructor has nothing to join, and client() waits out its
        // whole time.
        if (!listening_) return;
        thread_ = std::thread([this] {
            std::string failure;
            const bool served = server_.serve(
                stop_,
                [this](const std::string &line) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    log_.push_back(line);
                },
                [this](const ClientAccount &account) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    accounts_.push_back(account);
                    changed_.notify_all();
                },
                &failure);
            EXPECT_TRUE(served) << failure;
        });
    }
    // The thread uses this object's members, so it must be joined here, before any of them is
    // destroyed.
    ~Served() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    Served(const Served &) = delete;
    Served &operator=(const Served &) = delete;

    uint16_t port() const { return server_.port(); }

    // The account of the nth client (from 0) once it has left; fails the
    // test when it has not left within the time.
    ClientAccount client(std::size_t n, std::chrono::milliseconds within = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Accounts are kept in the order they are reported, so client(2) needs three of them; one
        // already there returns without waiting.
        const bool left = changed_.wait_for(lock, within, [&] { return accounts_.size() > n; });
        EXPECT_TRUE(left) << "client " << n << " did not leave";
        // A timeout gives an empty account, so the caller's own checks still run after the
        // failure.
        return left ? accounts_[n] : ClientAccount{};
    }

    std::vector<std::string> log() {
        std::lock_guard<std::mutex> lock(mutex_);
        // The copy is made before the lock is released, so the caller's lines don't change as the
        // server logs more.
        return log_;
    }

private:
    static ServerOptions stallOnly(int stallTimeoutMs) {
        ServerOptions options;
        options.stallTimeoutMs = stallTimeoutMs;
        return options;
    }

    Server server_;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> log_;
    std::vector<ClientAccount> accounts_;
};

using ServedBoard = Served<BitbangServer, std::vector<sim::DeviceDescription>>;
using ServedRbbBoard = Served<BitbangServer, sim::BoardDescription>;
using ServedXvcBoard = Served<XvcServer, sim::BoardDescription>;

}  // namespace morlo::remote::test
