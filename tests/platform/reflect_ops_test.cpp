// Operations of several parameters: declared once with their parameter kinds, called with a list
// of values that is checked against them, inherited through base() like the others.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"

using namespace pw;

namespace {

// MoveHook stores each argument in a field of its own, so a test can tell whether every value
// reached the right parameter.
struct Winch : Component {
    Vec3 hook{0};
    float speed = 0;
    Ref<SceneObject> load;
    std::string reason;
    bool fast = false;
    int count = 0;
    // The text arrives as a view and is copied into a std::string, so reason stays valid after the
    // caller's argument is gone.
    void MoveHook(Vec3 to, float s, Ref<SceneObject> what, std::string_view why, bool quick, int n) {
        hook = to;
        speed = s;
        load = what;
        reason = why;
        fast = quick;
        count = n;
    }
    void Stop() { speed = 0; }
    static void describe(Describe<Winch>& d) {
        d.op("MoveHook", &Winch::MoveHook);
        d.op("Stop", &Winch::Stop);
    }
};
PW_COMPONENT(Winch)

struct BigWinch : Winch {
    static void describe(Describe<BigWinch>& d) { d.base<Winch>(); }
};
PW_COMPONENT(BigWinch)

TEST(SeveralParameters, TheTableDeclaresEveryParameterKind) {
    const OpInfo* op = componentClassOf<Winch>().findOp("MoveHook");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->signature(), "MoveHook(vector, float, object, string, bool, int)");
    // None does not mean that the operation takes nothing, since the signature above lists six
    // parameters. Code that needs to know must look further than arg.
    EXPECT_EQ(op->arg, ArgKind::None);
    EXPECT_FALSE(op->call);  // a message's single argument cannot reach it
    EXPECT_EQ(componentClassOf<Winch>().findOp("Stop")->signature(), "Stop()");
}

TEST(SeveralParameters, AListIsCheckedAgainstTheParametersBeforeTheCall) {
    Engine e;
    SceneObject* crate = createObject("Crate");
    // Both classes go through the same table, so the operation that BigWinch gets through base()
    // is held to the same checks as the one Winch declares.
    for (const ComponentClass* cls : {&componentClassOf<Winch>(), &componentClassOf<BigWinch>()}) {
        SceneObject* o = createObject("W");
        Component* c = cls == &componentClassOf<Winch>() ? static_cast<Component*>(o->add<Winch>())
                                                          : static_cast<Component*>(o->add<BigWinch>());
        // Valid for both classes, as BigWinch derives from Winch.
        auto* w = static_cast<Winch*>(c);
        const OpInfo& op = *cls->findOp("MoveHook");
        // Refusals number arguments from 1: the text "far" is at index 1 of its list and is
        // reported as argument 2.
        struct Case {
            const char* what;
            std::vector<Value> args;
            const char* refusal;  // nullptr: the call goes through
        } cases[] = {
            {"every kind", {Vec3(1, 2, 3), 2.5f, Ref<SceneObject>(crate), std::string("lift"), true, 4}, nullptr},
            {"an int widens to a float, null is an empty object",
             {Vec3(0), 3, Value{}, std::string("drop"), false, 0}, nullptr},
            {"too few", {Vec3(0), 1.0f}, "takes 6 arguments, given 2"},
            {"too many", {Vec3(0), 1.0f, Value{}, std::string(), true, 1, 2}, "takes 6 arguments, given 7"},
            {"a text for the float", {Vec3(0), std::string("far"), Value{}, std::string(), true, 1},
             "argument 2 is \"far\", wants float"},
            {"a float for the int", {Vec3(0), 1.0f, Value{}, std::string(), true, 1.5f}, "argument 6 is 1.5, wants int"},
            {"null for the vector", {Value{}, 1.0f, Value{}, std::string(), true, 1}, "argument 1 is (none), wants vector"},
        };
        for (const auto& c2 : cases) {
            // No accepted row passes -1 as its count, so finding it afterwards proves that
            // MoveHook did not run.
            w->count = -1;
            std::string why;
            const bool called = c->callWith(op, c2.args, &why);
            if (!c2.refusal) {
                EXPECT_TRUE(called) << c2.what << ": " << why;
                // The sixth argument is 4 or 0 in the accepted rows. The fallback of -2 matches
                // neither the marker nor those values, so a row without an int there would fail.
                EXPECT_EQ(w->count, std::get_if<int>(&c2.args[5]) ? std::get<int>(c2.args[5]) : -2) << c2.what;
            } else {
                EXPECT_FALSE(called) << c2.what;
                EXPECT_EQ(w->count, -1) << c2.what << ": nothing may be called";
                EXPECT_NE(why.find(c2.refusal), std::string::npos) << c2.what << ": " << why;
                // A refusal must also quote the full signature, so that its reader sees what was
                // wanted.
                EXPECT_NE(why.find("MoveHook(vector, float, object, string, bool, int)"), std::string::npos) << why;
            }
        }
        // The last accepted row left the hook at zero and the speed at 3, so the full call is
        // repeated to give the checks below known values.
        c->callWith(op, std::vector<Value>{Vec3(1, 2, 3), 2.5f, Ref<SceneObject>(crate), std::string("lift"), true, 4});
        EXPECT_EQ(w->hook, Vec3(1, 2, 3));
        EXPECT_FLOAT_EQ(w->speed, 2.5f);
        EXPECT_EQ(w->load.get(), crate);
        EXPECT_EQ(w->reason, "lift");
        EXPECT_TRUE(w->fast);
        // A single value, as messages and bindings pass it, does not call it.
        EXPECT_FALSE(c->call("MoveHook", Vec3(9)));
        EXPECT_EQ(o->sendMessage("MoveHook", Vec3(9)), 0);
        // Had either single-value call above gone through, the hook would now be at 9, 9, 9.
        EXPECT_EQ(w->hook, Vec3(1, 2, 3));
        // Operations of no parameter take an empty list.
        EXPECT_TRUE(c->callWith(*cls->findOp("Stop"), {}));
        // The speed was 2.5 until this call, so zero shows that Stop really ran.
        EXPECT_EQ(w->speed, 0.0f);
    }
}

}  // namespace
