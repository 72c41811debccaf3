// The static Settings and Wallet helpers that game code calls: each forwards to the current
// engine's store. With no engine alive nothing is stored anywhere (a store owned by nobody would
// carry state from one engine to the next): reads give their defaults, writes are dropped and
// wallet changes refused, each with a logged reason.
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"

namespace pw {

namespace {

// Looks the store up afresh on each call and hands out a borrowed pointer: the engine owns the
// store, so the result is used at once and never kept here. Null means the call was already
// logged, so callers only pick their fallback.
SettingsStore* settingsStore(const char* call, std::string_view key) {
    if (Engine::exists()) return &Engine::current().settings();
    log::error("settings", "Settings::{}(\"{}\"): no engine is running, so there is no store; create a pw::Engine first",
               call, key);
    return nullptr;
}

// Logs nothing itself: set and increase report a missing engine through refused(), while get and
// snapshot just return 0 or an empty list.
WalletStore* walletStore() { return Engine::exists() ? &Engine::current().wallet() : nullptr; }

// Fills in only the error and leaves the rest of the Result at its defaults. The caller gets the
// same text that goes to the log.
WalletStore::Result refused(const char* call, std::string_view currency) {
    WalletStore::Result r;
    r.error = "no engine: wallet unavailable";
    log::error("wallet", "Wallet::{}(\"{}\") refused: {}", call, currency, r.error);
    return r;
}

}  // namespace

// ---- settings -------------------------------------------------------------------------------

std::int32_t Settings::getInt(std::string_view key, std::int32_t def) {
    SettingsStore* s = settingsStore("getInt", key);
    return s ? s->getInt(key, def) : def;
}
float Settings::getFloat(std::string_view key, float def) {
    SettingsStore* s = settingsStore("getFloat", key);
    return s ? s->getFloat(key, def) : def;
}
std::string Settings::getString(std::string_view key, std::string_view def) {
    SettingsStore* s = settingsStore("getString", key);
    // The fallback is copied into an owned string, so the result does not depend on the memory
    // behind the view.
    return s ? s->getString(key, def) : std::string(def);
}
void Settings::setInt(std::string_view key, std::int32_t value) {
    if (SettingsStore* s = settingsStore("setInt", key)) s->setInt(key, value);
}
void Settings::setFloat(std::string_view key, float value) {
    if (SettingsStore* s = settingsStore("setFloat", key)) s->setFloat(key, value);
}
void Settings::setString(std::string_view key, std::string_view value) {
    if (SettingsStore* s = settingsStore("setString", key)) s->setString(key, value);
}
bool Settings::hasKey(std::string_view key) {
    SettingsStore* s = settingsStore("hasKey", key);
    // No engine gives the same false as a key the store does not have; only the log tells the two
    // apart.
    return s && s->hasKey(key);
}
void Settings::deleteKey(std::string_view key) {
    if (SettingsStore* s = settingsStore("deleteKey", key)) s->deleteKey(key);
}
void Settings::deleteAll() {
    if (SettingsStore* s = settingsStore("deleteAll", "")) s->deleteAll();
}
void Settings::flush() {
    if (SettingsStore* s = settingsStore("flush", "")) s->flush();
}
// Without an engine this is false, so true comes only from a store that reported it.
bool Settings::flushAndWait() {
    SettingsStore* s = settingsStore("flushAndWait", "");
    return s && s->flushAndWait();
}
std::vector<SettingsStore::Entry> Settings::snapshot() {
    if (SettingsStore* s = settingsStore("snapshot", "")) return s->snapshot();
    return {};
}

// ---- wallet ---------------------------------------------------------------------------------

std::int64_t Wallet::get(std::string_view currency) {
    WalletStore* w = walletStore();
    return w ? w->get(currency) : 0;
}
WalletStore::Result Wallet::set(std::string_view currency, std::int64_t amount) {
    WalletStore* w = walletStore();
    return w ? w->set(currency, amount) : refused("set", currency);
}
WalletStore::Result Wallet::increase(std::string_view currency, std::int64_t delta) {
    WalletStore* w = walletStore();
    return w ? w->increase(currency, delta) : refused("increase", currency);
}
WalletStore::Result Wallet::pay(std::string_view currency, std::int64_t delta,
                               const std::vector<WalletStore::ProgressKey>& progress) {
    // Asks for the engine directly because a payment needs both of its stores. With no engine and
    // three progress keys, the log gets three setInt errors and then one wallet refusal.
    if (!Engine::exists()) {
        // As without a wallet: the keys are written (and dropped, with their own log lines).
        for (const auto& k : progress) Settings::setInt(k.key, k.value);
        return refused("pay", currency);
    }
    // One engine reference serves both arguments, so the wallet and the progress settings belong
    // to the same engine.
    Engine& e = Engine::current();
    return payWithProgress(e.wallet(), e.settings(), currency, delta, progress);
}
std::vector<std::pair<std::string, std::int64_t>> Wallet::snapshot() {
    WalletStore* w = walletStore();
    // The empty vector is spelled out because a bare {} cannot be an operand of the conditional
    // operator.
    return w ? w->snapshot() : std::vector<std::pair<std::string, std::int64_t>>{};
}

}  // namespace pw
