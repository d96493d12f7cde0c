// A remote_bitbang server on loopback in a thread of the test program, serving
// a simulated board's chain, and the accounts of the clients it served.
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

namespace morlo::remote::test {

class ServedBoard {
public:
    explicit ServedBoard(const std::vector<sim::DeviceDescription> &devices, int stallTimeoutMs = 60000)
        : server_(devices) {
        ServerOptions options;
        options.stallTimeoutMs = stallTimeoutMs;
        std::string error;
        listening_ = server_.listen(options, &error);
        EXPECT_TRUE(listening_) << error;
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
    ~ServedBoard() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    ServedBoard(const ServedBoard &) = delete;
    ServedBoard &operator=(const ServedBoard &) = delete;

    uint16_t port() const { return server_.port(); }

    // The account of the nth client (from 0) once it has left; fails the
    // test when it has not left within the time.
    ClientAccount client(std::size_t n, std::chrono::milliseconds within = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mutex_);
        const bool left = changed_.wait_for(lock, within, [&] { return accounts_.size() > n; });
        EXPECT_TRUE(left) << "client " << n << " did not leave";
        return left ? accounts_[n] : ClientAccount{};
    }

    std::vector<std::string> log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

private:
    BitbangServer server_;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> log_;
    std::vector<ClientAccount> accounts_;
};

}  // namespace morlo::remote::test
