/*
 * Reports whether a local manifest lists a newer version, and starts an update by opening the
 * address found there. Both requests only queue a closure and hand back a shared operation;
 * beginFrame runs the queue in order, and each closure fills its operation, marks it done and then
 * calls the callback. A successful start sets m_inProgress, and from then on answer reports that
 * state without reading the manifest.
 */
#include "platform/sdk/update_service.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/sdk/url_opener.h"
#include "platform/storage/paths.h"

namespace pw {

std::string_view updateAvailabilityName(UpdateAvailability a) {
    switch (a) {
        case UpdateAvailability::Unknown: return "Unknown";
        case UpdateAvailability::UpdateNotAvailable: return "UpdateNotAvailable";
        case UpdateAvailability::UpdateAvailable: return "UpdateAvailable";
        case UpdateAvailability::DeveloperTriggeredUpdateInProgress: return "DeveloperTriggeredUpdateInProgress";
    }
    return "Unknown";
}

UpdateService& UpdateService::get() { return Engine::current().service<UpdateService>(); }

// Compares dotted versions number by number, so 1.10 is above 1.9. Returns false and leaves result
// untouched when either text is not made of dot-separated numbers.
bool UpdateService::compareVersions(std::string_view a, std::string_view b, int& result) {
    auto parts = [](std::string_view v, std::vector<long>& out) {
        if (v.empty()) return false;
        std::size_t i = 0;
        // The bound is <= so that a trailing dot is caught: for "1." the second pass starts at i =
        // 2, the text's length, finds an empty part and rejects it.
        while (i <= v.size()) {
            std::size_t dot = v.find('.', i);
            std::string_view p = v.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i);
            long n = 0;
            auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), n);
            // from_chars stops at the first character it cannot use, so the end pointer must be
            // checked to refuse "2b". A number too large for long is refused through ec.
            if (p.empty() || ec != std::errc() || ptr != p.data() + p.size() || n < 0) return false;
            out.push_back(n);
            if (dot == std::string_view::npos) break;
            i = dot + 1;
        }
        return true;
    };
    std::vector<long> x, y;
    if (!parts(a, x) || !parts(b, y)) return false;
    // Missing parts count as zero: 1.2 is padded to 1.2.0 and equals it.
    std::size_t n = std::max(x.size(), y.size());
    x.resize(n, 0);
    y.resize(n, 0);
    result = x < y ? -1 : (x > y ? 1 : 0);
    return true;
}

void UpdateService::answer(AppUpdateInfoOperation& op) {
    op.info.currentVersion = currentVersion;
    // Also logs the reason, so a broken manifest is noticed even when the caller ignores the
    // operation's error.
    auto fail = [&](std::string reason) {
        op.success = false;
        op.error = reason;
        op.info.availability = UpdateAvailability::Unknown;
        log::error("update", "{}", reason);
    };
    if (m_inProgress) {
        op.success = true;
        op.info.availability = UpdateAvailability::DeveloperTriggeredUpdateInProgress;
        return;
    }
    std::filesystem::path file = DataDir::file(kManifestFileName);
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) {
        // Having no manifest is an ordinary state and succeeds with no update; only a manifest
        // that is present but unusable is an error.
        op.success = true;
        op.info.availability = UpdateAvailability::UpdateNotAvailable;
        return;
    }
    auto text = readFile(file);
    if (!text) return fail(file.string() + ": cannot read the update manifest");
    JsonProblem problem;
    auto parsed = parseJson(*text, problem);
    if (!parsed) return fail(file.string() + ": " + problem.path + ": " + problem.reason);
    const nlohmann::json& j = *parsed;
    if (!j.is_object()) return fail(file.string() + ": /: expected an object with \"version\"");
    // Checked before the required key, so a misspelt "version" is reported under the name it was
    // given.
    for (auto& [k, v] : j.items())
        if (k != "version" && k != "url" && k != "notes") return fail(file.string() + ": /" + k + ": unknown key of the update manifest");
    auto v = j.find("version");
    if (v == j.end() || !v->is_string()) return fail(file.string() + ": /version: expected the listed version as a string");
    int cmp = 0;
    if (!compareVersions(v->get<std::string>(), currentVersion, cmp))
        return fail(file.string() + ": /version: \"" + v->get<std::string>() + "\" is not a version like 1.2.3");
    // Held in a local until the remaining checks pass, so a manifest refused for its notes leaves
    // no address in the operation.
    std::string url;
    if (auto u = j.find("url"); u != j.end()) {
        std::string why;
        if (!u->is_string()) return fail(file.string() + ": /url: expected an address");
        url = u->get<std::string>();
        if (!UrlOpener::isAllowed(url, &why)) return fail(file.string() + ": /url: " + why);
    }
    if (auto n = j.find("notes"); n != j.end()) {
        if (!n->is_string()) return fail(file.string() + ": /notes: expected a string");
        op.info.notes = n->get<std::string>();
    }
    op.success = true;
    op.info.availableVersion = v->get<std::string>();
    op.info.url = url;
    // The listed version was the first argument: 1.3.0 listed against 1.2.9 running gives 1 and an
    // update, while an equal or older one gives none.
    op.info.availability = cmp > 0 ? UpdateAvailability::UpdateAvailable : UpdateAvailability::UpdateNotAvailable;
}

std::shared_ptr<AppUpdateInfoOperation> UpdateService::requestInfo(std::function<void(const AppUpdateInfoOperation&)> done) {
    auto op = std::make_shared<AppUpdateInfoOperation>();
    // The closure shares ownership of op, so the caller may drop the returned pointer and still
    // get the callback.
    m_pending.push_back([this, op, done] {
        answer(*op);
        op->done = true;
        if (done) done(*op);
    });
    return op;
}

std::shared_ptr<AppUpdateRequestOperation> UpdateService::startUpdate(const AppUpdateInfo& info, const AppUpdateOptions& options,
                                                                      std::function<void(const AppUpdateRequestOperation&)> done) {
    auto op = std::make_shared<AppUpdateRequestOperation>();
    // info and options are captured by value because the closure runs in a later beginFrame, when
    // the caller's objects may be gone. The checks also run then, not at the call.
    m_pending.push_back([this, op, info, options, done] {
        if (info.availability != UpdateAvailability::UpdateAvailable) {
            op->error = "no update is available";
        } else if (!options.immediate) {
            op->error = "only immediate updates are offered";
        } else if (info.url.empty()) {
            op->error = "the update manifest names no download page";
        } else {
            UrlOpenResult r = UrlOpener::open(info.url);
            if (r.ok()) {
                op->success = true;
                // Set only once the page has opened, so a refused or failed start can be tried
                // again. A requestInfo queued after this start in the same frame already sees it.
                m_inProgress = true;
            } else {
                op->error = r.reason;
            }
        }
        if (!op->success) log::warn("update", "update not started: {}", op->error);
        op->done = true;
        if (done) done(*op);
    });
    return op;
}

void UpdateService::beginFrame(float) {
    if (m_pending.empty()) return;
    // The closures run from a local list because their callbacks may call requestInfo or
    // startUpdate, and growing m_pending during the loop would invalidate its iterators. Such new
    // requests run on the next frame.
    auto due = std::move(m_pending);
    m_pending.clear();
    for (auto& f : due) f();
}

}  // namespace pw
