// The wallet: funds per currency name ("coins") as 64-bit integers in SQLite. Every change is
// its own transaction, committed with full durability before the call returns, so an
// acknowledged change survives a power cut. A balance never goes below zero: such a change is
// refused and nothing changes. Balances are kept in memory after open (this process is the
// wallet's only writer), so reads never touch the file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pw {

class WalletStore {
public:
    struct Result {
        bool ok = false;
        std::int64_t balance = 0;  // the balance after the call (unchanged when refused)
        std::string error;         // why it was refused, e.g. "insufficient funds: coins 40 < 100"
        explicit operator bool() const { return ok; }
    };

    WalletStore();
    ~WalletStore();
    WalletStore(const WalletStore&) = delete;
    WalletStore& operator=(const WalletStore&) = delete;

    // Opens `file` (created if missing). A damaged file is set aside and a fresh one started.
    // False when no file can be used: every change is then refused.
    bool open(const std::filesystem::path& file);
    void close();
    bool isOpen() const;

    // Unknown currency: 0.
    std::int64_t get(std::string_view currency) const;
    Result set(std::string_view currency, std::int64_t amount);
    Result increase(std::string_view currency, std::int64_t delta);  // delta may be negative

    // Every currency with its balance, sorted by name (for --dump-state).
    std::vector<std::pair<std::string, std::int64_t>> snapshot() const;

    // Counted by SQLite's commit hook since open(); for tests.
    std::uint64_t committedTransactions() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// The current engine's wallet (Engine::wallet(), opened from DataDir::file("wallet.db") when the
// engine starts), for game code. With no engine alive there is no wallet: balances read 0 and
// every change is refused with the reason "no engine: wallet unavailable" (and logged).
class Wallet {
public:
    static std::int64_t get(std::string_view currency);
    static WalletStore::Result set(std::string_view currency, std::int64_t amount);
    static WalletStore::Result increase(std::string_view currency, std::int64_t delta);
    static std::vector<std::pair<std::string, std::int64_t>> snapshot();
};

}  // namespace pw
