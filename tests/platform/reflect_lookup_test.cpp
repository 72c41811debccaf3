// Class tables read by name: field, operation and class lookups, the state-dump declaration, and
// the content form of an operation argument.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/core/value_codec.h"

using namespace pw;

namespace {

// Only what describe() lists can be found by name. Fill adds to level rather than setting it, so
// one call with 3 on a new Gauge leaves 3, and a second call would leave 6.
struct Gauge : Component {
    int level = 0;
    float rate = 1;
    void Fill(int n) { level += n; }
    void Drain() { level = 0; }
    static void describe(Describe<Gauge>& d) {
        d.showInStateDump();
        d.field("level", &Gauge::level);
        d.field("rate", &Gauge::rate);
        d.op("Fill", &Gauge::Fill);
        d.op("Drain", &Gauge::Drain);
    }
};
PW_COMPONENT(Gauge)

// Takes Gauge's fields and operations but does not ask to be shown itself.
struct BigGauge : Gauge {
    static void describe(Describe<BigGauge>& d) { d.base<Gauge>(); }
};
PW_COMPONENT(BigGauge)

TEST(ClassTables, LookupsUseOnlyTheCharactersOfTheView) {
    const ComponentClass& g = componentClassOf<Gauge>();
    // Views into longer texts: a lookup that read past the view's end would miss or mismatch.
    const std::string text = "levelrateFillDrainGaugeX";
    // Offsets into the text: level at 0, rate at 5, Fill at 9, Drain at 13, Gauge at 18 and the
    // stray X at 23. Changing the text means changing every substr below.
    const std::string_view all = text;
    // Asserted rather than expected because the next line dereferences the result.
    ASSERT_NE(g.findField(all.substr(0, 5)), nullptr);
    EXPECT_EQ(g.findField(all.substr(0, 5))->name, "level");
    EXPECT_EQ(g.findField(all.substr(5, 4))->name, "rate");
    EXPECT_EQ(g.findField(all.substr(0, 4)), nullptr);  // "leve"
    ASSERT_NE(g.findOp(all.substr(9, 4)), nullptr);
    EXPECT_EQ(g.findOp(all.substr(9, 4))->name, "Fill");
    EXPECT_EQ(g.findOp(all.substr(9, 3)), nullptr);  // "Fil"
    EXPECT_EQ(ClassRegistry::instance().find(all.substr(18, 5)), &g);
    // This view is "GaugeX", one character too many, so a lookup that matched on a prefix would
    // wrongly find Gauge.
    EXPECT_EQ(ClassRegistry::instance().find(all.substr(18, 6)), nullptr);
    // The op id table agrees with the name index for every operation, inherited ones included.
    const ComponentClass& big = componentClassOf<BigGauge>();
    // Pointers are compared, not names, so both routes must end at the same OpInfo entry of the
    // same class. A copy with an equal name would fail.
    for (const ComponentClass* cls : {&g, &big})
        for (const OpInfo& op : cls->ops) EXPECT_EQ(cls->findOpById(findOpName(op.name)), cls->findOp(op.name)) << op.name;
    EXPECT_EQ(g.findOpById(kNoOp), nullptr);
    EXPECT_EQ(g.findOpById(findOpName("Hit")), nullptr);  // declared by other classes only

    Engine e;
    auto* c = createObject("G")->add<Gauge>();
    EXPECT_TRUE(c->call(all.substr(9, 4), 3));
    EXPECT_EQ(c->level, 3);
    // The shortened name "Fil" must be reported as not called.
    EXPECT_FALSE(c->call(all.substr(9, 3), 3));
    EXPECT_EQ(c->object().getByName(all.substr(18, 5)), c);
    EXPECT_EQ(c->object().getByName(all.substr(18, 4)), nullptr);
}

TEST(ClassTables, RegistryListsClassesByNameAndMarksThoseInTheStateDump) {
    auto all = ClassRegistry::instance().all();
    // With a strict less-than, is_sorted accepts equal neighbours, so this proves the order but
    // not that names are unique.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](const ComponentClass* a, const ComponentClass* b) { return a->name < b->name; }));
    auto has = [&](std::string_view name) {
        return std::any_of(all.begin(), all.end(), [&](const ComponentClass* c) { return c->name == name; });
    };
    EXPECT_TRUE(has("Gauge"));
    EXPECT_TRUE(has("BigGauge"));
    EXPECT_TRUE(componentClassOf<Gauge>().inStateDump);
    EXPECT_FALSE(componentClassOf<BigGauge>().inStateDump);  // not inherited through base()
    // The game's classes that hold quest state declare it; others do not.
    const std::pair<const char*, bool> game[] = {
        {"QuestManager", true}, {"GamePlay", true}, {"PlayerStatus", true}, {"StatusC", false}, {"Button", false}};
    // A missing class ends the test here, because cls is dereferenced straight after. The name is
    // streamed so that a failure tells which row it was.
    for (auto [name, shown] : game) {
        const ComponentClass* cls = ClassRegistry::instance().find(name);
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_EQ(cls->inStateDump, shown) << name;
    }
}

// Gives each test its own engine, one object called Target and a load context whose references
// resolve to that object alone. Errors pile up in ctx.errors, so tests that loop over several
// inputs clear it before each read.
class ValueCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = createObject("Target");
        ctx.file = "t.json";
        // The lambda captures the fixture and so reads target when it is called. The requested
        // type is ignored, and a failed lookup explains itself through why: "@Nobody" gives "no
        // object @Nobody", which the reader then records under the path.
        ctx.resolveRef = [this](std::string_view ref, const std::type_info&, std::string& why) -> Handled* {
            if (ref == "@Target") return target;
            why = "no object " + std::string(ref);
            return nullptr;
        };
    }
    // Joins path and reason as "/a: expected an integer", the form used in the error column of the
    // tables below.
    std::string firstError() const { return ctx.errors.empty() ? "" : ctx.errors.front().path + ": " + ctx.errors.front().reason; }
    Engine e;
    SceneObject* target = nullptr;
    LoadContext ctx;
};

TEST_F(ValueCodecTest, ArgumentsReadByKind) {
    // A read can fail in two ways: the kind does not fit and the reason comes back through why, or
    // the kind fits but the content is bad and an error is recorded in the context. A row fills at
    // most one of the two columns.
    struct Case {
        ArgKind kind;
        const char* json;
        Value want;          // when it reads
        const char* why;     // a kind mismatch the caller words (empty: none)
        const char* error;   // an error recorded at the path (empty: none)
    };
    // A number counts as an integer by its value, not its spelling: -2.0 reads as -2 while 2.5 is
    // refused. 3000000000 is whole but above 2147483647, the largest 32-bit int. A vector given as
    // an object takes 0 for the components it leaves out, so only y is set from {"y": 2}, whereas
    // a list must have exactly three entries.
    const Case cases[] = {
        {ArgKind::None, "null", Value{}, "", ""},
        {ArgKind::None, "5", {}, "takes no argument", ""},
        {ArgKind::Int, "3", 3, "", ""},
        {ArgKind::Int, "-2.0", -2, "", ""},
        {ArgKind::Int, "2.5", {}, "", "/a: expected an integer"},
        {ArgKind::Int, "3000000000", {}, "", "/a: integer out of range"},
        {ArgKind::Int, "\"five\"", {}, "expected an integer argument, got string", ""},
        {ArgKind::Float, "1", 1.0f, "", ""},
        {ArgKind::Float, "0.25", 0.25f, "", ""},
        {ArgKind::Float, "true", {}, "expected a number argument", ""},
        {ArgKind::Bool, "false", false, "", ""},
        {ArgKind::Bool, "1", {}, "expected true or false", ""},
        {ArgKind::String, "\"hi\"", std::string("hi"), "", ""},
        {ArgKind::String, "null", {}, "expected a string argument", ""},
        {ArgKind::Vec3, "[1, 2, 3]", Vec3(1, 2, 3), "", ""},
        {ArgKind::Vec3, "{\"y\": 2}", Vec3(0, 2, 0), "", ""},
        {ArgKind::Vec3, "[1, 2]", {}, "", "/a: expected 3 numbers"},
        {ArgKind::Object, "\"@Target\"", Ref<SceneObject>(), "", ""},  // compared below
        {ArgKind::Object, "\"@Nobody\"", {}, "", "/a: no object @Nobody"},
        {ArgKind::Object, "3", {}, "", "/a: expected a reference"},
    };
    for (const Case& c : cases) {
        ctx.errors.clear();
        // Starts with a value that no row expects, so a read that reports success without writing
        // its result fails the comparison below.
        Value out = std::string("untouched");
        std::string why;
        bool ok = readValue(Json::parse(c.json), c.kind, out, ctx, "/a", why);
        SCOPED_TRACE(std::string(argKindName(c.kind)) + " " + c.json);
        EXPECT_EQ(ok, !*c.why && !*c.error);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // The search above also succeeds for an empty expected text, so this line is what catches
        // a reason given where none belongs.
        EXPECT_EQ(why.empty(), !*c.why) << why;
        // rfind with position 0 tests for a prefix, which leaves the reader free to add detail
        // after the expected words.
        if (*c.error) EXPECT_EQ(firstError().rfind(c.error, 0), 0u) << firstError();
        else EXPECT_TRUE(ctx.errors.empty()) << firstError();
        if (!ok) continue;
        // The row holds only an empty reference, so the object is compared with the fixture's
        // target instead.
        if (c.kind == ArgKind::Object) EXPECT_EQ(std::get<Ref<SceneObject>>(out).get(), target);
        else EXPECT_EQ(out, c.want);
    }
}

TEST_F(ValueCodecTest, ScalarsTakeTheirKindFromTheJsonAndWriteBackTheSame) {
    struct Case {
        const char* json;
        Value want;
    };
    // The JSON value alone decides the kind: 7 becomes an int and 7.5 a float. 1e10 is written as
    // a float and is accepted, while 10000000000 below is an integer literal too large for int and
    // is refused. Both floats are exact in single precision (1e10 is 9765625 times 1024), so they
    // can be compared without a tolerance.
    const Case cases[] = {
        {"null", Value{}}, {"true", true}, {"7", 7}, {"-7", -7}, {"7.5", 7.5f}, {"1e10", 1e10f}, {"\"x\"", std::string("x")},
    };
    for (const Case& c : cases) {
        ctx.errors.clear();
        Value out;
        ASSERT_TRUE(readScalarValue(Json::parse(c.json), out, ctx, "/v")) << c.json << ": " << firstError();
        EXPECT_EQ(out, c.want) << c.json;
        // Compared as parsed JSON, so the value has to match but not its spelling.
        EXPECT_EQ(writeValue(out), Json::parse(c.json)) << c.json;
    }
    for (const char* bad : {"[1]", "{\"a\": 1}", "10000000000"}) {
        ctx.errors.clear();
        Value out;
        EXPECT_FALSE(readScalarValue(Json::parse(bad), out, ctx, "/v")) << bad;
        EXPECT_EQ(firstError().rfind("/v: ", 0), 0u) << bad << ": " << firstError();
    }
}

TEST_F(ValueCodecTest, VectorsAndObjectsWriteAFormThatReadsBack) {
    // The components are exact in binary, so the vector read back can be compared for equality.
    const std::pair<ArgKind, Value> values[] = {{ArgKind::Vec3, Vec3(1.5f, -2, 0)},
                                                {ArgKind::Object, Ref<SceneObject>(target)}};
    for (const auto& [kind, v] : values) {
        Json j = writeValue(v);
        Value back;
        std::string why;
        ASSERT_TRUE(readValue(j, kind, back, ctx, "/a", why)) << j.dump() << ": " << why << firstError();
        EXPECT_EQ(back, v) << j.dump();
    }
    // The same form that the fixture's resolveRef accepts, which is why the loop above could read
    // the object back.
    EXPECT_EQ(writeValue(Ref<SceneObject>(target)), "@Target");
    EXPECT_EQ(writeValue(Ref<SceneObject>()), nullptr);
}

}  // namespace
