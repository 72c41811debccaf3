// The analytics logger's lines in analytics.jsonl (game start, level and shop events, a logger
// that outlives the loader scene) and the once-per-run update check.
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/sdk/url_opener.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/update_service.h"
#include "platform/storage/paths.h"
#include "services/analytics_events.h"
#include "services/update_manager.h"
#include "services_fixture.h"

using namespace svc;

namespace {

// Checks two services through what they leave behind: analytics by reading its log file back, the
// update manager by its log lines and its update request. Both answer some frames after their
// component is added, so the tests run a few frames before they look. The analytics tests compare
// whole lists, which fixes the order of events as well as their content. The update tests put a
// manifest in the data folder before the manager is created, since its check runs once.
class AnalyticsTest : public ServicesTest {
protected:
    // The events written so far: name and parameters as JSON text.
    std::vector<std::pair<std::string, std::string>> events() {
        std::vector<std::pair<std::string, std::string>> out;
        std::ifstream in(pw::Analytics::logFile());
        // One JSON object per line. A broken line makes parse throw and fails the test, and a file
        // that can't be opened gives an empty list.
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            // Missing and empty parameters both become an empty text. dump() writes without
            // spaces, so the expected strings have to be compact too, as in {"day_reward":4}.
            out.emplace_back(j.at("event").get<std::string>(), j.contains("params") && !j["params"].empty() ? j["params"].dump() : "");
        }
        return out;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (auto& [n, p] : events()) out.push_back(n);
        return out;
    }
};

TEST_F(AnalyticsTest, GameStartOnlyWhenTheLogCanBeWritten) {
    for (bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "unwritable");
        TearDown();
        SetUp();
        // A folder can't be opened as a file for writing, whatever the user's rights, so this
        // fails for root as well. It must follow SetUp, which makes the install.
        if (!writable) std::filesystem::create_directories(pw::Analytics::logFile());  // a folder in its place
        AnalyticsEvents* a = e().create("App")->add<AnalyticsEvents>();
        EXPECT_EQ(a->dependencyStatus, pw::DependencyStatus::UnavailableOther) << "before the check answers";
        frames(3);
        EXPECT_EQ(a->dependencyStatus == pw::DependencyStatus::Available, writable);
        EXPECT_EQ(pw::log::contains("could not resolve the analytics dependencies"), !writable);
        if (writable) EXPECT_EQ(names(), std::vector<std::string>{"game_start"});
        else EXPECT_TRUE(std::filesystem::is_directory(pw::Analytics::logFile()));
        // The level is joined to the event's name, "level_fail" and "Level3", instead of being
        // sent as a parameter.
        a->LogLevelFail("Level3");  // an unwritable log: a warning, no crash
        EXPECT_EQ(pw::log::contains("event level_failLevel3 was not written"), !writable);
    }
}

TEST_F(AnalyticsTest, EventsWithTheirValues) {
    AnalyticsEvents* a = e().create("App")->add<AnalyticsEvents>();
    // The dependency check answers in these frames and writes game_start, which is why that event
    // heads the expected list.
    frames(3);
    a->LogLevelFail("Level" + std::to_string(3));
    a->LogLevelSuccess("Level" + std::to_string(3));
    a->LogTryPurchase("Coin Dog " + std::to_string(2));
    a->LogGameComplete(7);
    a->notification(4);
    a->LogAdRewardPrompt(kRewarded);
    a->LogLevelWrongAnswer("Level2");
    a->LogSceneStart("MainMenu");
    a->LogNotificationClick("daily");
    a->LogRewardedAdImpression("Revive");
    a->LoginterstAdImpression("Pause");
    // Level fail, level complete and scene start carry their argument in the event name and have
    // no parameters; the later rows with JSON carry it as a parameter. Numbers stay unquoted, as
    // in 7 and 4.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"game_start", ""},
        {"level_failLevel3", ""},
        {"level_CompleteLevel3", ""},
        {"click_item", R"({"click_item":"Coin Dog 2"})"},
        {"game_complete", R"({"number_of_correct_answers":7})"},
        {"daily_notification", R"({"day_reward":4})"},
        {"ad_reward_prompt", R"({"ad_unit_id":"0123456789abcdef"})"},
        {"level_wrong_answer", R"({"level_name":"Level2"})"},
        {"Scene_startMainMenu", ""},
        {"notification_click", R"({"notification_click":"daily"})"},
        {"RewardedAd_impression", R"({"Placeholder_name":"Revive"})"},
        {"InterstitialAd", R"({"Placeholder_name":"Pause"})"},
    };
    EXPECT_EQ(events(), want);
}

TEST_F(AnalyticsTest, TheLoadersServicesOutliveItAndASecondLoaderAddsNone) {
    ASSERT_TRUE(e().loadSceneNow("Loader"));
    frames(3);
    // Raw pointers kept from the first load, to compare with the static ones once two more scenes
    // have been loaded.
    AnalyticsEvents* a = AnalyticsEvents::ins;
    AdMediation* m = AdMediation::ins;
    UpdateManager* u = UpdateManager::ins;
    ASSERT_TRUE(a && m && u);
    ASSERT_TRUE(e().loadSceneNow("EngineTest"));
    frames(2);
    ASSERT_TRUE(e().loadSceneNow("Loader"));  // a scene that carries its own copies
    frames(3);
    EXPECT_EQ(AnalyticsEvents::ins, a);
    EXPECT_EQ(AdMediation::ins, m);
    EXPECT_EQ(UpdateManager::ins, u);
    EXPECT_EQ(e().findObjectsOfType<AnalyticsEvents>(true).size(), 1u);
    // The log is not cleared between the two loads of Loader, so a second check would make this 2.
    EXPECT_EQ(count("appUpdateInfoResult"), 1) << "one check per run";
    AnalyticsEvents::ins->LogLevelFail("Level3");
    // A second logger would have added another game_start.
    EXPECT_EQ(names(), (std::vector<std::string>{"game_start", "level_failLevel3"}));
}

class UpdateTest : public ServicesTest {
protected:
    // The opener is set to /bin/true, which does nothing and exits with success, so a started
    // update can succeed without a browser.
    void SetUp() override {
        ServicesTest::SetUp();
        ::setenv(pw::UrlOpener::kOpenerEnv, "/bin/true", 1);
    }
    void TearDown() override {
        // Waits while the variable and the engine still exist; the base TearDown comes last
        // because it destroys the engine.
        pw::UrlOpener::waitForOpeners(5);
        ::unsetenv(pw::UrlOpener::kOpenerEnv);
        ServicesTest::TearDown();
    }
};

TEST_F(UpdateTest, Outcomes) {
    struct Case {
        const char* name;
        std::optional<std::string> manifest;  // update.json, none when empty
        bool inProgress;                      // an update was started before the check
        std::vector<std::string> lines;
        bool starts;
    };
    const std::string newer = R"({"version": "999.0.0", "url": "https://example.org/pawprint/download"})";
    const std::vector<Case> cases = {
        {"no manifest", std::nullopt, false, {"appUpdateInfoResult", "Update Not Available"}, false},
        {"same version", R"({"version": ")" + std::string(PAWPRINT_VERSION) + R"("})", false,
         {"appUpdateInfoResult", "Update Not Available"}, false},
        {"newer", newer, false, {"appUpdateInfoResult", "Update Available"}, true},
        {"in progress", newer, true, {"appUpdateInfoResult", "Update Not Available"}, false},
        {"unparsable", "{\"version\": ", false, {"appUpdateInfoResult", "Error appUpdateInfoResult"}, false},
        {"not a version", R"({"version": "soon"})", false, {"appUpdateInfoResult", "Error appUpdateInfoResult"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The temporary stream closes at the end of this statement, so the manifest is complete on
        // disk before the manager looks for it.
        if (c.manifest) std::ofstream(pw::DataDir::file(pw::UpdateService::kManifestFileName)) << *c.manifest;
        if (c.inProgress) {
            // The answer arrives in a later frame, so info is read after two frames. The update
            // started from it is what makes the manager report "Update Not Available" despite the
            // newer version.
            auto info = pw::UpdateService::get().requestInfo();
            frames(2);
            pw::UpdateService::get().startImmediateUpdate(info->info);
            frames(2);
        }
        // Drops the lines of the update started above; those that follow belong to the manager.
        pw::log::clear();
        pw::SceneObject* o = e().create("App");
        UpdateManager* u = o->add<UpdateManager>();
        frames(5);
        std::vector<std::string> got;
        // Keeps the check's own lines in order. "Error appUpdateInfoResult" passes by the first
        // test, "Update Available" by the second, and other engine lines are dropped.
        for (const std::string& t : texts())
            if (t.find("appUpdateInfoResult") != std::string::npos || t.starts_with("Update ")) got.push_back(t);
        EXPECT_EQ(got, c.lines);
        // Fatal, because the checks below follow the pointer. In the row with an update in
        // progress it must stay null, as the manager starts no second one.
        ASSERT_EQ(u->updateRequest() != nullptr, c.starts);
        if (c.starts) {
            EXPECT_TRUE(u->updateRequest()->done);
            EXPECT_TRUE(u->updateRequest()->success);
            EXPECT_TRUE(u->updateOptions().immediate);
            EXPECT_FALSE(u->updateOptions().allowAssetPackDeletion);
        }
        EXPECT_FALSE(o->destroyed()) << "the scene runs on";
        frames(2);
    }
}

}  // namespace
