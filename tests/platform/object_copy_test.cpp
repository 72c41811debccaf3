// Copies of object trees: templates copied from their prototype and live objects copied as they
// are, field by field, with references inside the tree pointed at the copy's own objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/object_copy.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/physics_world.h"
#include "platform/core/bound_call.h"

using namespace pw;

namespace {

// Both counters are shared by all Links in the process, the copied ones and their sources alike.
// SetUp zeroes them, so a test can compare them with absolute numbers.
int g_awakes = 0;
int g_enables = 0;

// Shows whether fields are filled before awake runs: awake stores the count it sees, so a copy
// that got its fields too late would record the default 0.
struct CopyProbe : Component {
    int count = 0;
    Ref<SceneObject> inside;
    Ref<SceneObject> outside;
    // Left out of describe, so a copy starts from -1 whatever its source recorded. In a copy, -1
    // therefore means that awake has not run yet.
    int countAtAwake = -1;
    void awake() override { countAtAwake = count; }
    static void describe(Describe<CopyProbe>& d) {
        d.field("count", &CopyProbe::count);
        d.field("inside", &CopyProbe::inside);
        d.field("outside", &CopyProbe::outside);
    }
};
PW_COMPONENT(CopyProbe)

struct Leash {
    std::string label;
    Ref<SceneObject> to;
    static void describe(Describe<Leash>& d) {
        d.field("label", &Leash::label);
        d.field("to", &Leash::to);
    }
};

// Every kind of field that can hold a reference.
struct Links : Component {
    int hits = 0;
    Ref<SceneObject> one;
    Ref<Links> peer;
    std::vector<Ref<SceneObject>> many;
    std::array<Ref<SceneObject>, 2> pair;
    Leash leash;
    std::vector<Leash> leashes;
    BoundCall press;
    std::vector<BoundCall> presses;
    void awake() override { ++g_awakes; }
    void onEnable() override { ++g_enables; }
    void Hit() { ++hits; }
    // The body is empty because only the signature matters: an op that takes an object lets a
    // binding carry a reference in its argument as well as in its target.
    void Follow(Ref<SceneObject>) {}
    static void describe(Describe<Links>& d) {
        d.field("hits", &Links::hits);
        d.field("one", &Links::one);
        d.field("peer", &Links::peer);
        d.field("many", &Links::many);
        d.field("pair", &Links::pair);
        d.field("leash", &Links::leash);
        d.field("leashes", &Links::leashes);
        d.field("press", &Links::press);
        d.field("presses", &Links::presses);
        // Ops are registered by name, which is how the "op" entries in the JSON below reach these
        // methods.
        d.op("Hit", &Links::Hit);
        d.op("Follow", &Links::Follow);
    }
};
PW_COMPONENT(Links)

class ObjectCopyTest : public ::testing::Test {
protected:
    // The test's name in the path keeps the folders of different tests apart.
    void SetUp() override {
        g_awakes = g_enables = 0;
        dir = std::filesystem::temp_directory_path() /
              ("pawprint-copy-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // writeTemplate opens its file in this folder, and an ofstream does not create missing
        // folders.
        std::filesystem::create_directories(dir / "templates");
        e.setContentDir(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Stages the JSON first and commits only a scene that staged without error. A failed ASSERT
    // leaves this helper but not the test that called it, so the caller's next lines still run.
    void load(const char* sceneJson) {
        Loader loader;
        auto staged = loader.stageScene(Json::parse(sceneJson), "copy");
        ASSERT_TRUE(staged) << (loader.errorTexts().empty() ? "" : loader.errorTexts().front());
        e.activateLoaded(loader.commit(*staged, e.sceneId()));
    }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // tpl can read it straight away.
    void writeTemplate(const std::string& name, const std::string& text) {
        std::ofstream(dir / "templates" / (name + ".json")) << text;
    }
    // Uses EXPECT because gtest's fatal assertions need a function that returns void. Callers
    // assert on the returned asset themselves before they use it.
    Asset<ObjectTemplate> tpl(const std::string& name) {
        std::string why;
        Asset<ObjectTemplate> t = loadAsset<ObjectTemplate>(name, why);
        EXPECT_TRUE(t) << why;
        return t;
    }
    std::filesystem::path dir;
    // As a fixture member the engine is new for each test, and it is still alive while TearDown
    // removes the content folder.
    Engine e;
};

TEST_F(ObjectCopyTest, CopiesFieldsChildrenAndRemapsReferencesInsideTheTree) {
    load(R"({"objects": [
        {"id": "pen", "name": "Pen"},
        {"id": "sheep", "name": "Sheep", "tag": "Animals", "position": [5, 0, 0], "components": [
            {"type": "CopyProbe", "count": 4, "inside": "@wool", "outside": "@pen"}],
         "children": [{"id": "wool", "name": "Wool", "position": [0, 1, 0]},
                      {"name": "Bell", "active": false}]}
    ]})");
    SceneObject* sheep = e.find("Sheep");
    // The quaternion is the identity, with w first, so the children's offsets are added to the new
    // position unrotated.
    SceneObject* copy = copyObject(*sheep, Vec3(1, 0, 2), Quat(1, 0, 0, 0), sheep->parent());
    ASSERT_TRUE(copy);
    ASSERT_NE(copy, sheep);
    EXPECT_EQ(copy->name(), "Sheep");
    EXPECT_EQ(copy->tag(), "Animals");
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->transform().position(), Vec3(1, 0, 2));
    auto* p = copy->get<CopyProbe>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count, 4);
    // Equal to count only if the fields were in place before awake ran.
    EXPECT_EQ(p->countAtAwake, 4);
    ASSERT_EQ(copy->transform().childCount(), 2u);
    SceneObject* wool = &copy->transform().child(0)->object();
    EXPECT_EQ(p->inside.get(), wool);            // the copy's own child
    EXPECT_EQ(p->outside.get(), e.find("Pen"));  // outside the tree: the same target
    // The child keeps its local offset under the new place: (1, 0, 2) + (0, 1, 0) = (1, 1, 2).
    EXPECT_EQ(wool->transform().position(), Vec3(1, 1, 2));
    EXPECT_FALSE(copy->transform().child(1)->object().activeSelf());
    // The source is untouched.
    EXPECT_EQ(sheep->get<CopyProbe>()->inside.get(), e.find("Sheep/Wool"));
    EXPECT_EQ(sheep->transform().position(), Vec3(5, 0, 0));
}

// References go by identity, never by name: of two namesakes, the one inside the copied tree
// becomes the copy's own and the one outside stays.
TEST_F(ObjectCopyTest, NamesakesInsideAndOutsideTheTreeKeepTheirOwnTargets) {
    // "@id" refers to an object and "@id:Links" to that object's component. The ids differ while
    // both objects are named Wool, so matching by name would mix them up.
    load(R"({"objects": [
        {"id": "outerWool", "name": "Wool", "components": [{"type": "Links"}]},
        {"id": "sheep", "name": "Sheep", "components": [
            {"type": "CopyProbe", "inside": "@innerWool", "outside": "@outerWool"},
            {"type": "Links", "one": "@outerWool", "peer": "@outerWool:Links", "many": ["@innerWool", "@outerWool"]}],
         "children": [{"id": "innerWool", "name": "Wool", "components": [{"type": "Links"}]}]}
    ]})");
    SceneObject* sheep = e.find("Sheep");
    // Taken by its position among the roots, since the name alone does not tell the two apart. The
    // assertion below guards the assumption that the first object in the JSON is the first root.
    SceneObject* outer = e.rootObjects().front();
    ASSERT_EQ(outer->name(), "Wool");
    SceneObject* copy = copyObject(*sheep, Vec3(0), Quat(1, 0, 0, 0));
    ASSERT_TRUE(copy);
    SceneObject* ownWool = &copy->transform().child(0)->object();
    auto* probe = copy->get<CopyProbe>();
    EXPECT_EQ(probe->inside.get(), ownWool);
    EXPECT_EQ(probe->outside.get(), outer);
    auto* links = copy->get<Links>();
    EXPECT_EQ(links->one.get(), outer);
    EXPECT_EQ(links->peer.get(), outer->get<Links>());
    // One list holds a target of each sort, so the elements have to be decided one by one and not
    // the field as a whole.
    ASSERT_EQ(links->many.size(), 2u);
    EXPECT_EQ(links->many[0].get(), ownWool);
    EXPECT_EQ(links->many[1].get(), outer);
}

// Each kind of field that holds a reference, in a template and in a live copy.
TEST_F(ObjectCopyTest, EveryKindOfReferenceInsideTheTreeIsRemapped) {
    // Root and child refer to each other through each field kind: plain, component, vector, array,
    // nested struct, vector of structs, and bindings. A null element and a leash without "to"
    // cover empty references.
    writeTemplate("kennel", R"({"name": "Kennel", "id": "root", "components": [
        {"type": "Links", "one": "@bowl", "peer": "@bowl:Links", "many": ["@bowl", null, "@root"],
         "pair": ["@root", "@bowl"], "leash": {"label": "short", "to": "@bowl"},
         "leashes": [{"to": "@root"}, {"label": "none"}],
         "press": {"target": "@bowl:Links", "op": "Hit"},
         "presses": [{"target": "@bowl", "op": "Hit"}, {"target": "@root:Links", "op": "Follow", "arg": "@bowl"}]}],
      "children": [{"id": "bowl", "name": "Bowl", "components": [{"type": "Links"}]}]})");
    auto kennel = tpl("kennel");
    ASSERT_TRUE(kennel);
    SceneObject* first = instantiate(kennel, Vec3(0), Quat(1, 0, 0, 0));
    // A second copy from the same template shows references that wrongly lead to the first copy
    // instead of their own tree.
    SceneObject* second = instantiate(kennel, Vec3(3, 0, 0), Quat(1, 0, 0, 0));
    ASSERT_TRUE(first && second);
    // The source here is itself a copy, so its references have already been remapped once and must
    // be remapped again.
    SceneObject* live = copyObject(*second, Vec3(6, 0, 0), Quat(1, 0, 0, 0));
    ASSERT_TRUE(live);
    for (SceneObject* root : {first, second, live}) {
        // The x position names the failing tree: 0 is the first copy, 3 the second and 6 the live
        // one.
        SCOPED_TRACE(root->transform().position().x);
        SceneObject* bowl = &root->transform().child(0)->object();
        auto* l = root->get<Links>();
        EXPECT_EQ(l->one.get(), bowl);
        EXPECT_EQ(l->peer.get(), bowl->get<Links>());
        ASSERT_EQ(l->many.size(), 3u);
        EXPECT_EQ(l->many[0].get(), bowl);
        // The null keeps its slot. Were it dropped, the root would move from index 2 to index 1.
        EXPECT_FALSE(l->many[1]);
        EXPECT_EQ(l->many[2].get(), root);
        EXPECT_EQ(l->pair[0].get(), root);
        EXPECT_EQ(l->pair[1].get(), bowl);
        EXPECT_EQ(l->leash.label, "short");
        EXPECT_EQ(l->leash.to.get(), bowl);
        ASSERT_EQ(l->leashes.size(), 2u);
        EXPECT_EQ(l->leashes[0].to.get(), root);
        EXPECT_FALSE(l->leashes[1].to);
        EXPECT_EQ(l->press.target.get(), bowl->get<Links>());
        ASSERT_EQ(l->presses.size(), 2u);
        // This binding targets the object itself, while press above targets the component on it.
        // Both forms have to be remapped.
        EXPECT_EQ(l->presses[0].target.get(), bowl);
        EXPECT_EQ(l->presses[1].target.get(), l);
        // The argument is a variant, and std::get throws when another alternative is held, so the
        // kind is asserted first.
        ASSERT_TRUE(std::holds_alternative<Ref<SceneObject>>(l->presses[1].arg));
        EXPECT_EQ(std::get<Ref<SceneObject>>(l->presses[1].arg).get(), bowl);
        // The copy's bindings call the copy's own components.
        l->press.invoke();
        l->presses[0].invoke();
        // One hit from press and one through presses[0]. The live copy was made before this loop,
        // when the source's bowl had 0 hits; made after the source's turn it would start at 2 and
        // end at 4.
        EXPECT_EQ(bowl->get<Links>()->hits, 2);
    }
}

// The prototype a template is staged into stays out of the world: no lookup finds it, no hook
// of it runs, no service learns of it; only its copies are there.
TEST_F(ObjectCopyTest, ThePrototypeStaysOutOfTheWorld) {
    writeTemplate("ball", R"({"name": "Ball", "tag": "Toy", "components": [
        {"type": "Links", "hits": 2}, {"type": "SphereCollider", "radius": 0.5}],
      "children": [{"name": "Squeaker", "tag": "Toy"}]})");
    auto ball = tpl("ball");
    ASSERT_TRUE(ball);
    EXPECT_EQ(e.objectCount(), 0u);
    EXPECT_FALSE(e.find("Ball"));
    EXPECT_FALSE(e.findWithTag("Toy"));
    EXPECT_FALSE(e.findObjectOfType<Links>(true));
    EXPECT_EQ(g_awakes, 0);
    // The template has a SphereCollider, yet no physics world exists at this point. One is there
    // further down, once copies have been through a frame.
    EXPECT_EQ(e.findService<PhysicsWorld>(), nullptr);

    SceneObject* a = instantiate(ball, Vec3(0), Quat(1, 0, 0, 0));
    a->get<Links>()->hits = 40;  // a copy's changes stay in that copy
    // Made after the first copy was changed to 40, so a value shared between the copies and the
    // template would show here.
    SceneObject* b = instantiate(ball, Vec3(2, 0, 0), Quat(1, 0, 0, 0));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->get<Links>()->hits, 2);
    // Two copies of two objects each, Ball and Squeaker. Both carry the tag, which gives 4 there
    // too, but only Ball has Links, which gives 2.
    EXPECT_EQ(e.objectCount(), 4u);
    EXPECT_EQ(e.findAllWithTag("Toy").size(), 4u);
    EXPECT_EQ(e.findObjectsOfType<Links>().size(), 2u);
    // One awake for each copy. A third would mean that the prototype's own Links had woken.
    EXPECT_EQ(g_awakes, 2);
    EXPECT_EQ(g_enables, 2);
    e.frame(1.0f / 60);
    ASSERT_TRUE(e.findService<PhysicsWorld>());
    // The prototype is copied, never handed out: each copy has its own handles.
    EXPECT_NE(a->handle(), b->handle());
    EXPECT_NE(a->get<Links>()->handle(), b->get<Links>()->handle());
}

// Templates inside templates, their overrides, the placement forms of instantiate, and a
// template that does not load.
TEST_F(ObjectCopyTest, NestedTemplatesOverridesAndPlacementCopyAsLoaded) {
    writeTemplate("pup", R"({"name": "Pup", "components": [{"type": "CopyProbe", "count": 3}]})");
    // The override reaches across the template border: the nested pup's "outside" points at the
    // root of the enclosing litter. The second pup has no overrides and must keep the count of 3
    // from its own file.
    writeTemplate("litter", R"({"name": "Litter", "id": "litter", "position": [0, 0, 4], "rotation": [0, 90, 0],
      "components": [{"type": "Links", "one": "@runt"}],
      "children": [{"template": "pup", "id": "runt", "name": "Runt", "overrides": {"CopyProbe": {"count": 8, "outside": "@litter"}}},
                   {"template": "pup"}]})");
    auto litter = tpl("litter");
    ASSERT_TRUE(litter);
    // The holder stands away from the origin so that a local position and a world position under
    // it cannot be confused.
    SceneObject* holder = createObject("Holder");
    holder->transform().setPosition(Vec3(10, 0, 0));
    // A given position and rotation replace the template's own. Without them the template's
    // placement is kept, and under a parent that placement is local to the parent.
    SceneObject* at = instantiate(litter, Vec3(1, 2, 3), Quat(1, 0, 0, 0));
    SceneObject* own = instantiate(litter);
    SceneObject* under = instantiate(litter, holder);
    for (SceneObject* root : {at, own, under}) {
        ASSERT_TRUE(root);
        ASSERT_EQ(root->transform().childCount(), 2u);
        SceneObject* runt = &root->transform().child(0)->object();
        EXPECT_EQ(runt->name(), "Runt");
        EXPECT_EQ(runt->get<CopyProbe>()->count, 8);
        // The override has to be applied before awake as well; otherwise awake would see the pup's
        // original 3.
        EXPECT_EQ(runt->get<CopyProbe>()->countAtAwake, 8);
        EXPECT_EQ(runt->get<CopyProbe>()->outside.get(), root);
        EXPECT_EQ(root->get<Links>()->one.get(), runt);
        EXPECT_EQ(root->transform().child(1)->object().get<CopyProbe>()->count, 3);
    }
    EXPECT_EQ(at->transform().position(), Vec3(1, 2, 3));
    EXPECT_EQ(own->transform().position(), Vec3(0, 0, 4));
    // The angle is compared with a tolerance because it is turned into a rotation and back.
    EXPECT_NEAR(own->transform().eulerAngles().y, 90.0f, 1e-3);
    EXPECT_EQ(under->parent(), holder);
    EXPECT_EQ(under->transform().localPosition(), Vec3(0, 0, 4));

    // Built in memory, so the bad component type is met by instantiate itself and not already by
    // loadAsset.
    auto broken = std::make_shared<ObjectTemplate>();
    broken->name = "broken";
    broken->root = Json::parse(R"({"name": "Broken", "components": [{"type": "NoSuchComponent"}]})");
    // Ten objects at this point: the holder and three litters of three. The count must be the same
    // after the failure, so nothing half-built may stay behind.
    std::size_t before = e.objectCount();
    EXPECT_EQ(instantiate(*broken, Vec3(0), Quat(1, 0, 0, 0)), nullptr);
    EXPECT_EQ(e.objectCount(), before);
}

// A live copy takes the object as it is now: changed fields, switched-off components, no
// component or child on its way out; and it wakes under an inactive parent only when that
// parent comes on.
TEST_F(ObjectCopyTest, LiveCopiesTakeTheCurrentStateAndWakeWithTheirParent) {
    load(R"({"objects": [
        {"name": "Sheep", "components": [{"type": "CopyProbe", "count": 1}, {"type": "Links"}, {"type": "Links"}],
         "children": [{"name": "Wool"}, {"name": "Burr"}]},
        {"name": "Barn", "active": false}
    ]})");
    SceneObject* sheep = e.find("Sheep");
    sheep->get<CopyProbe>()->count = 6;
    sheep->getAll<Links>()[0]->setEnabled(false);
    destroy(sheep->getAll<Links>()[1]);
    destroy(e.find("Sheep/Burr"));
    e.frame(1.0f / 60);  // removals happen at the end of the frame
    // Only the switched-off Links is left after the frame, so this changes the very component that
    // the copy is checked against.
    sheep->get<Links>()->hits = 5;
    // Loading the scene woke the source's own Links, so the counter restarts here and counts only
    // what the copy causes.
    g_awakes = 0;
    SceneObject* barn = e.rootObjects().back();
    ASSERT_EQ(barn->name(), "Barn");
    // The parent is inactive, so the copy gets its fields now while its awake waits.
    SceneObject* copy = copyObject(*sheep, Vec3(0), Quat(1, 0, 0, 0), barn);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent(), barn);
    EXPECT_EQ(copy->get<CopyProbe>()->count, 6);
    ASSERT_EQ(copy->getAll<Links>().size(), 1u);
    EXPECT_FALSE(copy->get<Links>()->enabled());
    EXPECT_EQ(copy->get<Links>()->hits, 5);
    ASSERT_EQ(copy->transform().childCount(), 1u);
    EXPECT_EQ(copy->transform().child(0)->object().name(), "Wool");
    // The source recorded 1 when it woke, so -1 shows both that the copy is asleep and that the
    // source's record was not carried over.
    EXPECT_EQ(copy->get<CopyProbe>()->countAtAwake, -1);
    EXPECT_EQ(g_awakes, 0);
    barn->setActive(true);
    // The awake that was put off sees the copied 6, not the 1 from the scene.
    EXPECT_EQ(copy->get<CopyProbe>()->countAtAwake, 6);
}

}  // namespace

// Every template of the game's content: a copy from its prototype has what the loader builds
// from the file, object by object and field by field.
TEST(ContentTemplates, CopiesFromThePrototypeMatchWhatTheLoaderBuilds) {
    // The content folder comes from the environment. Without the variable the test fails instead
    // of passing with nothing compared.
    const char* content = std::getenv("PAWPRINT_CONTENT");
    ASSERT_TRUE(content);
    Engine e;
    e.setContentDir(content);
    int checked = 0;
    for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(content) / "templates")) {
        if (entry.path().extension() != ".json") continue;
        std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        std::string why;
        Asset<ObjectTemplate> t = loadAsset<ObjectTemplate>(name, why);
        ASSERT_TRUE(t) << why;
        const Prototype* proto = prototypeOf(*t);
        ASSERT_TRUE(proto);
        // The copy and the loader's result are both compared while still staged; neither is
        // committed to the engine.
        Loader::Staged copy = proto->copy();
        Loader loader;
        auto built = loader.stageObject(t->root, t->file);
        ASSERT_TRUE(built);
        // Fatal because the loop below indexes both lists with the same i. It also means that both
        // sides must list their objects in the same order.
        ASSERT_EQ(copy.objects.size(), built->objects.size());
        for (std::size_t i = 0; i < copy.objects.size(); ++i) {
            const SceneObject& a = *copy.objects[i];
            const SceneObject& b = *built->objects[i];
            EXPECT_EQ(a.name(), b.name());
            EXPECT_EQ(a.tag(), b.tag());
            EXPECT_EQ(a.layer(), b.layer());
            EXPECT_EQ(a.activeSelf(), b.activeSelf());
            EXPECT_EQ(a.transform().localPosition(), b.transform().localPosition());
            EXPECT_EQ(a.transform().localRotation(), b.transform().localRotation());
            EXPECT_EQ(a.transform().localScale(), b.transform().localScale());
            EXPECT_EQ(a.transform().childCount(), b.transform().childCount());
            // The two trees have different parent objects, so only the presence of a parent can be
            // compared.
            EXPECT_EQ(a.parent() == nullptr, b.parent() == nullptr);
            ASSERT_EQ(a.components().size(), b.components().size());
            for (std::size_t c = 0; c < a.components().size(); ++c) {
                const Component& ca = *a.components()[c];
                const Component& cb = *b.components()[c];
                // Must be fatal: the fields of the first component's class are read from the
                // second by address below, which is only valid if both have the same class.
                ASSERT_EQ(ca.className(), cb.className());
                EXPECT_EQ(ca.enabled(), cb.enabled());
                // Fields are compared in the form their own write gives, so the loop needs no
                // knowledge of their types.
                for (const FieldInfo& f : ca.componentClass().fields)
                    EXPECT_EQ(f.write(&ca), f.write(&cb)) << a.name() << ":" << ca.className() << "." << f.name;
            }
        }
        ++checked;
    }
    // An empty templates folder would otherwise pass without a single comparison.
    EXPECT_GT(checked, 0);
}
