// The minimap radar: where each icon sits and how opaque it is by distance, the turning map or
// arrow, and scenes with no map or two.
#include <cmath>

#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "world/map_canvas_controller.h"
#include "world/map_marker.h"
#include "world/map_parts.h"
#include "world_fixture.h"

namespace world_test {
namespace {

using pw::Vec2;
using pw::Vec3;

// A radar of R 10 and M 20 on an inner map 100 across (radius 50, rim 50 - 6.5 / 2 = 46.75).
std::string radar(const std::string& fields = R"("hideOutOfRadius": false, "maxRadarDistance": 20)") {
    // The fields text is pasted in as bare JSON members with no comma at either end, and passing
    // it replaces both defaults. No radarDistance is given, so the range of 10 is the controller's
    // own default.
    return R"({"id": "player", "name": "Player", "position": [0, 0, 0]},
        {"name": "Radar", "components": [{"type": "UiRect", "size": [120, 120]},
            {"type": "MapCanvasController", "playerTransform": "@player", )" + fields + R"(}], "children": [
          {"name": "InnerMap", "components": [{"type": "UiRect", "size": [100, 100]}, {"type": "InnerMap"}], "children": [
            {"name": "MarkerGroup", "components": [{"type": "UiRect"}, {"type": "MarkerGroup"}]},
            {"name": "MapArrow", "components": [{"type": "UiRect", "size": [10, 10]}, {"type": "Image"}, {"type": "MapArrow"}]}]}]})";
}
std::string tracked(const char* name, const std::string& position, bool active = true) {
    // Starts with a comma, so it can only follow another object in the scene text.
    return std::string(R"(, {"name": ")") + name + R"(", "position": )" + position + R"(, "components": [
        {"type": "MapMarker", "markerSprite": "radar_point", "isActive": )" + (active ? "true" : "false") + "}]}";
}

std::string secondRadar() {
    std::string s = radar();
    // The copy needs its own player id, and the reference must change with it or both radars would
    // follow the first player. Each pattern occurs once in the text, so replacing the first match
    // is enough.
    for (const char* from : {"\"id\": \"player\"", "\"@player\""}) {
        const std::string f = from;
        std::string to = f;
        to.replace(to.find("player"), 6, "other1");
        s.replace(s.find(f), f.size(), to);
    }
    return s;
}

class MinimapTest : public WorldTest {
protected:
    MapMarker* marker(std::string_view name) { return get<MapMarker>(name); }
    // Reads through markerImage, so the marker must already have been given its icon.
    Vec2 iconAt(std::string_view name) { return marker(name)->markerImage->object().get<pw::UiRect>()->position; }
    float opacity(std::string_view name) { return marker(name)->markerImage->color.a; }
};

TEST_F(MinimapTest, IconsMoveFromTheCentreToTheRimAndFadeBeyondTheRange) {
    // Distance scales linearly to the rim: 5 of 10 units gives 0.5 * 46.75 = 23.375, and height is
    // ignored. World z becomes map y. Past 10 the icon stays on the rim and fades: at 15 the
    // opacity is (20 - 15) / (20 - 10) = 0.5. At 19 the same sum gives 0.1, but 0.3 is expected,
    // so the fade has a floor. Past 20 the icon is hidden.
    struct Case {
        const char* name;
        const char* position;
        bool shown;
        Vec2 at;
        float opacity;
    } cases[] = {
        {"AtPlayer", "[0, 0, 0]", true, {0, 0}, 1},
        {"Five", "[5, 3, 0]", true, {23.375f, 0}, 1},
        {"Ten", "[0, 0, 10]", true, {0, 46.75f}, 1},
        {"Fifteen", "[-15, 0, 0]", true, {-46.75f, 0}, 0.5f},
        {"Nineteen", "[0, 0, -19]", true, {0, -46.75f}, 0.3f},
        {"TwentyOne", "[21, 0, 0]", false, {0, 0}, 0},
    };
    std::string objects = radar();
    for (const Case& c : cases) objects += tracked(c.name, c.position);
    objects += tracked("Asleep", "[1, 0, 0]", false);
    ASSERT_TRUE(load(objects));
    frames(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(marker(c.name)->markerImage);
        EXPECT_EQ(marker(c.name)->markerImage->object().name(), "Marker");
        EXPECT_EQ(marker(c.name)->isVisible(), c.shown);
        // A hidden icon's position and opacity are not part of what is promised.
        if (!c.shown) continue;
        EXPECT_NEAR(iconAt(c.name).x, c.at.x, 1e-3f);
        EXPECT_NEAR(iconAt(c.name).y, c.at.y, 1e-3f);
        EXPECT_NEAR(opacity(c.name), c.opacity, 1e-4f);
    }
    // It is one unit from the player, so its inactive flag is the one reason to hide it.
    EXPECT_FALSE(marker("Asleep")->isVisible()) << "an inactive marker stays hidden";
    EXPECT_FLOAT_EQ(get<MapCanvasController>("Radar")->innerMapRadius, 50.0f);

    // A switched-off object hides its icon; a removed one takes it along.
    find("Five")->setActive(false);
    frames(1);
    EXPECT_FALSE(marker("Five")->isVisible());
    // Taken before the removal, while the marker can still be asked; afterwards the pointer is
    // compared but not followed.
    pw::SceneObject* icon = &marker("Ten")->markerImage->object();
    pw::destroy(find("Ten"));
    frames(2);
    EXPECT_EQ(find("Ten"), nullptr);
    for (const auto& o : e.objects()) EXPECT_TRUE(o.get() != icon || o->destroyed()) << "the icon goes too";
    // Six cases plus Asleep made seven icons and Ten took one along, which leaves six. Hidden
    // markers therefore keep their icons.
    EXPECT_EQ(named("Marker").size(), std::size(cases));
}

TEST_F(MinimapTest, HideOutOfRadiusAndBadRangesHideIconsAndSaySoOnce) {
    // The object is 15 away with a range of 10, so each case has its own reason to hide it. The
    // first leaves out hideOutOfRadius, and its default hides the icon although 15 is under the
    // maximum of 20. In the last two the maximum, 5 or 10, is already passed.
    struct Case {
        const char* what;
        std::string fields;
        bool shownAtFifteen;
        const char* says;
    } cases[] = {
        {"hide beyond the range", R"("maxRadarDistance": 20)", false, nullptr},
        {"no range", R"("radarDistance": 0)", false, "shows nothing"},
        {"max below the range", R"("hideOutOfRadius": false, "maxRadarDistance": 5)", false, nullptr},
        {"fading with max equal to the range", R"("hideOutOfRadius": false, "maxRadarDistance": 10, "useOpacity": true)",
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(radar(c.fields) + tracked("Fifteen", "[15, 0, 0]")));
        // Several frames, so a message repeated on each update would be counted more than once.
        frames(3);
        EXPECT_EQ(marker("Fifteen")->isVisible(), c.shownAtFifteen);
        if (c.says) {
            EXPECT_EQ(logCount(c.says), 1);
        }
        // A range of 0 gives the distance nothing to be divided by, and a position that is not a
        // number would spoil the layout even while hidden.
        EXPECT_FALSE(std::isnan(iconAt("Fifteen").x));
        // The next case uses the same names, and lookups by name must not find these objects.
        for (const auto& o : e.objects()) pw::destroy(o.get());
        frames(1);
        pw::log::clear();
    }
}

TEST_F(MinimapTest, TheArrowTurnsWithThePlayerOrTheMapDoes) {
    // A player yaw of 30 turns clockwise seen from above, while screen angles grow
    // counterclockwise. The arrow therefore shows -30, or the map turns by +30 under an arrow that
    // stays at 0.
    struct Case {
        bool rotateMap;
        float map, arrow;  // z angles on the screen, degrees, as -180..180
    } cases[] = {{false, 0, -30}, {true, 30, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotateMap ? "turning map" : "turning arrow");
        ASSERT_TRUE(load(radar(std::string(R"("rotateMap": )") + (c.rotateMap ? "true" : "false")) +
                         tracked("Ahead", "[0, 0, 5]")));
        find("Player")->transform().setEulerAngles(Vec3(0, 30, 0));
        frames(2);
        // Brings an angle reported as 330 back to -30, so it can be compared with the table.
        auto angle = [](pw::SceneObject* o) { return pw::deltaAngle(0, o->transform().eulerAngles().z); };
        EXPECT_NEAR(angle(find("Radar")), c.map, 1e-3f);
        EXPECT_NEAR(angle(find("MapArrow")), c.arrow, 1e-3f);
        // This is the world angle: on the turned map the icon has to cancel the 30 degrees it
        // inherits.
        EXPECT_NEAR(pw::deltaAngle(0, marker("Ahead")->markerImage->transform().eulerAngles().z), 0, 1e-3f)
            << "icons stay upright";
        for (const auto& o : e.objects()) pw::destroy(o.get());
        frames(1);
    }
}

TEST_F(MinimapTest, NoMapOrTwoMapsLeaveEveryTrackedObjectInPlace) {
    struct Case {
        const char* what;
        std::string map;
        const char* says;
    } cases[] = {
        {"no map", R"({"name": "Player"})", "You should add Map prefab to your canvas"},
        {"two maps", radar() + ", " + secondRadar(), "You have more than one MapCanvasController in the scene."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Blank has no sprite, which causes the sprite message counted below; the other two have
        // one and get no icon for want of a single map.
        ASSERT_TRUE(load(c.map + tracked("Herd", "[1, 0, 1]") + tracked("Kid", "[2, 0, 1]") +
                         R"(, {"name": "Blank", "components": [{"type": "MapMarker"}]})"));
        frames(3);
        EXPECT_NE(find("Herd"), nullptr);
        EXPECT_NE(find("Kid"), nullptr);
        EXPECT_NE(find("Blank"), nullptr);
        EXPECT_FALSE(marker("Herd")->markerImage);
        EXPECT_EQ(logCount(c.says), 1);
        EXPECT_EQ(logCount(" Please, specify the marker sprite."), 1);
        // With two maps neither is chosen, so the result is the same as with none.
        EXPECT_EQ(MapCanvasController::Instance(), nullptr);
        for (const auto& o : e.objects()) pw::destroy(o.get());
        frames(1);
        pw::log::clear();
        // The map lookup is kept by the class, not by an object, so destroying the scene does not
        // clear it for the next case.
        MapCanvasController::resetClass();
    }
}

TEST_F(MinimapTest, AnArrowWithoutAnImageIsReportedOnce) {
    ASSERT_TRUE(load(R"({"name": "Arrow", "components": [{"type": "UiRect"}, {"type": "MapArrow"}]})"));
    auto* a = get<MapArrow>("Arrow");
    // Asked twice on purpose: the answer is null both times, but the message must appear once.
    EXPECT_EQ(a->rect(), nullptr);
    EXPECT_EQ(a->rect(), nullptr);
    EXPECT_EQ(logCount("RectTransform not found. MapArrow script must by attached to an Image."), 1);
}

}  // namespace
}  // namespace world_test
