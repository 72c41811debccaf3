// The wallet: funds per currency name ("coins") as 64-bit integers in SQLite. Every change is
// its own transaction, committed with full durability and folded out of the WAL into the database
// file before the call returns, so an acknowledged change survives a power cut and no damaged
// journal can take it back. A balance never goes below zero: such a change is refused and nothing
// changes. Balances are kept in memory after open (this process is the wallet's only writer), so
// reads never touch the file.
//
// Damage: every row carries a seal (a hash of its name and value) that is checked on open with
// SQLite's integrity check. A damaged file is set aside, the balances that still read with a good
// seal are carried into the fresh file that replaces it, and notices() says so for the screen.
//
// Payments with progress: increase() may carry settings keys (a quest's progress) committed in the
// same transaction; payWithProgress() (below) uses that so a crash leaves both or neither.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pw {

class SettingsStore;

class WalletStore {
public:
    struct Result {
        bool ok = false;
        std::int64_t balance = 0;  // the balance after the call (unchanged when refused)
        std::string error;         // why it was refused, e.g. "insufficient funds: coins 40 < 100"
        explicit operator bool() const { return ok; }
    };
    // An integer settings key that a payment records (e.g. {"CurrentQuest", 3}).
    struct ProgressKey {
        std::string key;
        std::int32_t value = 0;
        bool operator==(const ProgressKey&) const = default;
    };

    WalletStore();
    ~WalletStore();
    WalletStore(const WalletStore&) = delete;
    WalletStore& operator=(const WalletStore&) = delete;

    // Opens `file` (created if missing). A damaged file is set aside, what still reads is
    // recovered into a fresh one, and a notice is added. False when no file can be used: every
    // change is then refused.
    bool open(const std::filesystem::path& file);
    void close();
    bool isOpen() const;

    // Unknown currency: 0.
    std::int64_t get(std::string_view currency) const;
    Result set(std::string_view currency, std::int64_t amount);
    // `delta` may be negative. `progress` keys are recorded in the same transaction and stay
    // pending (pendingProgress()) until settleProgress() clears them.
    Result increase(std::string_view currency, std::int64_t delta,
                    const std::vector<ProgressKey>& progress = {});

    // Progress keys recorded with a payment that the settings have not yet confirmed as durable,
    // sorted by key. After a crash these are the keys the settings may have lost.
    std::vector<ProgressKey> pendingProgress() const;
    // Forgets pending keys that still hold these values (the settings made them durable).
    bool settleProgress(const std::vector<ProgressKey>& keys);

    // What the player should be told about this wallet's file since open(): a damaged file set
    // aside and what was recovered from it. Empty when all is well.
    const std::vector<std::string>& notices() const;

    // Every currency with its balance, sorted by name (for --dump-state).
    std::vector<std::pair<std::string, std::int64_t>> snapshot() const;

    // Counted by SQLite's commit hook since open(); for tests.
    std::uint64_t committedTransactions() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Pays `delta` of `currency` and stores `progress` in the settings so that a crash at any point
// leaves both or neither: the wallet commits the payment together with the keys, the settings are
// then set and flushed durably, and only after that does the wallet forget the keys. Whatever a
// crash interrupts, settlePayments() finishes at the next start. When the wallet refuses, the keys
// are still set in the settings (as a plain write) and the refusal is returned.
WalletStore::Result payWithProgress(WalletStore& wallet, SettingsStore& settings,
                                    std::string_view currency, std::int64_t delta,
                                    const std::vector<WalletStore::ProgressKey>& progress);

// Applies keys that a payment recorded but the settings may not hold (a crash came between) and
// settles them once the settings have them durably. The engine calls it after opening both stores.
void settlePayments(WalletStore& wallet, SettingsStore& settings);

// The current engine's wallet (Engine::wallet(), opened from DataDir::file("wallet.db") when the
// engine starts), for game code. With no engine alive there is no wallet: balances read 0 and
// every change is refused with the reason "no engine: wallet unavailable" (and logged).
class Wallet {
public:
    static std::int64_t get(std::string_view currency);
    static WalletStore::Result set(std::string_view currency, std::int64_t amount);
    static WalletStore::Result increase(std::string_view currency, std::int64_t delta);
    // payWithProgress() on the current engine's wallet and settings.
    static WalletStore::Result pay(std::string_view currency, std::int64_t delta,
                                   const std::vector<WalletStore::ProgressKey>& progress);
    static std::vector<std::pair<std::string, std::int64_t>> snapshot();
};

}  // namespace pw
