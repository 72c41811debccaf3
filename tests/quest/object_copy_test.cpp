// Copies of live objects: fields, children, references inside and outside the copied tree, and
// awake running once every field is set.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "quest/object_copy.h"

using namespace pw;

namespace {

// A component that records what it sees when awake runs. One reference points into the copied tree
// and the other out of it, so the two cases of remapping can be told apart.
struct CopyProbe : Component {
    int count = 0;
    Ref<SceneObject> inside;
    Ref<SceneObject> outside;
    // Left out of describe, so it is not a loaded field. The -1 means awake has not run, and 0
    // would mean it ran before count was set.
    int countAtAwake = -1;
    void awake() override { countAtAwake = count; }
    static void describe(Describe<CopyProbe>& d) {
        d.field("count", &CopyProbe::count);
        d.field("inside", &CopyProbe::inside);
        d.field("outside", &CopyProbe::outside);
    }
};

}  // namespace

PW_COMPONENT(CopyProbe)

TEST(ObjectCopy, CopiesFieldsChildrenAndRemapsReferencesInsideTheTree) {
    Engine e;
    Loader loader;
    auto staged = loader.stageScene(Json::parse(R"({"objects": [
        {"id": "pen", "name": "Pen"},
        {"id": "sheep", "name": "Sheep", "tag": "Animals", "position": [5, 0, 0], "components": [
            {"type": "CopyProbe", "count": 4, "inside": "@wool", "outside": "@pen"}],
         "children": [{"id": "wool", "name": "Wool", "position": [0, 1, 0]},
                      {"name": "Bell", "active": false}]}
    ]})"), "copy");
    ASSERT_TRUE(staged);
    e.activateLoaded(loader.commit(*staged, e.sceneId()));
    SceneObject* sheep = e.find("Sheep");
    // The place given here replaces the source's (5, 0, 0). Wool keeps its local offset (0, 1, 0),
    // so its world position in the copy becomes (1, 1, 2).
    SceneObject* copy = copyObject(*sheep, Vec3(1, 0, 2), Quat(1, 0, 0, 0));
    ASSERT_TRUE(copy);
    ASSERT_NE(copy, sheep);
    EXPECT_EQ(copy->name(), "Sheep");
    EXPECT_EQ(copy->tag(), "Animals");
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->transform().position(), Vec3(1, 0, 2));
    auto* p = copy->get<CopyProbe>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count, 4);
    EXPECT_EQ(p->countAtAwake, 4);
    ASSERT_EQ(copy->transform().childCount(), 2u);
    // Children keep their order in the copy: index 0 is Wool and index 1 is Bell, which must stay
    // switched off.
    SceneObject* wool = &copy->transform().child(0)->object();
    EXPECT_EQ(p->inside.get(), wool);                 // the copy's own child
    EXPECT_EQ(p->outside.get(), e.find("Pen"));       // outside the tree: the same target
    EXPECT_EQ(wool->transform().position(), Vec3(1, 1, 2));
    EXPECT_FALSE(copy->transform().child(1)->object().activeSelf());
    // The source is untouched.
    EXPECT_EQ(sheep->get<CopyProbe>()->inside.get(), e.find("Sheep/Wool"));
    EXPECT_EQ(sheep->transform().position(), Vec3(5, 0, 0));
}
