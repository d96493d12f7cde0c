// A scripted remote_bitbang server for the tool's tests against hostile
// servers: it serves a board file's chain like `morlo serve` (the same first
// line, the same "stopped" at SIGTERM, so tests/tool/served_run.sh drives it),
// and misbehaves as told:
//
//   scripted_server serve BOARD --port 0 [--surplus-after N] [--pace-ms M]
//
// --surplus-after N: one '1' more, unasked, after reply N (0: before the first);
// --pace-ms M: one reply byte every M ms (a server that trickles).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/board_file.h"
#include "remote/bitbang_session.h"
#include "remote/socket.h"

namespace {

using namespace morlo;

std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int) { stopRequested = true; }

struct Script {
    long long surplusAfter = -1;
    int paceMs = 0;
};

// Serves one client until it leaves or the server is stopped.
void serveClient(remote::Socket &client, remote::BitbangSession &session, const Script &script) {
    remote::ClientAccount account;
    remote::SessionLog::Log ignore = [](const std::string &) {};
    remote::SessionLog log(ignore);
    session.begin(&account, &log);
    std::vector<uint8_t> in(65536), replies;
    std::size_t sent = 0;
    long long answered = 0;  // replies made, the surplus not counted
    bool reading = true, unasked = false;
    std::string error;
    while (!stopRequested && (reading || sent < replies.size())) {
        bool readable = false, writable = false;
        if (!client.waitFor(reading, sent < replies.size(), 100, &readable, &writable, &error)) return;
        if (readable) {
            std::size_t got = 0, used = 0;
            const remote::Io io = client.receive(in.data(), in.size(), &got, &error);
            if (io == remote::Io::Closed) reading = false;
            if (io == remote::Io::Reset || io == remote::Io::Failed) return;
            // One byte at a time, so that the surplus goes exactly where told.
            for (std::size_t i = 0; i < got && reading; ++i) {
                const std::size_t before = replies.size();
                if (session.take(&in[i], 1, &replies, &used) != remote::Taken::More) reading = false;
                answered += static_cast<long long>(replies.size() - before);
                if (!unasked && answered >= script.surplusAfter && script.surplusAfter >= 0) {
                    replies.insert(replies.end() - static_cast<long>(answered - script.surplusAfter), '1');
                    unasked = true;
                }
            }
        }
        if (writable && sent < replies.size()) {
            std::size_t moved = 0;
            const std::size_t size = script.paceMs > 0 ? 1 : replies.size() - sent;
            if (client.send(replies.data() + sent, size, &moved, &error) > remote::Io::WouldBlock) return;
            sent += moved;
            if (script.paceMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(script.paceMs));
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3 || std::strcmp(argv[1], "serve") != 0) {
        std::fprintf(stderr, "usage: scripted_server serve BOARD --port 0 [--surplus-after N] [--pace-ms M]\n");
        return 2;
    }
    Script script;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--surplus-after") == 0) script.surplusAfter = std::atoll(argv[i + 1]);
        if (std::strcmp(argv[i], "--pace-ms") == 0) script.paceMs = std::atoi(argv[i + 1]);
    }
    host::BoardFile board;
    std::string error;
    if (!host::readBoardFile(argv[2], &board, &error)) {
        std::fprintf(stderr, "scripted_server: %s\n", error.c_str());
        return 2;
    }
    remote::Socket listener;
    uint16_t port = 0;
    if (!remote::listenOn("127.0.0.1", 0, &listener, &port, &error)) {
        std::fprintf(stderr, "scripted_server: %s\n", error.c_str());
        return 2;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::printf("morlo serve: listening on 127.0.0.1:%u (scripted)\n", port);
    std::fflush(stdout);
    remote::BitbangSession session(board.target);
    while (!stopRequested) {
        bool readable = false, writable = false;
        if (!listener.waitFor(true, false, 100, &readable, &writable, &error)) break;
        remote::Socket client;
        std::string peer;
        if (readable && remote::acceptFrom(listener, &client, &peer, &error)) {
            std::fprintf(stderr, "scripted_server: client %s connected\n", peer.c_str());
            serveClient(client, session, script);
        }
    }
    std::fprintf(stderr, "morlo serve: stopped\n");
    return 0;
}
