// Values that hold each other through their children: freed after a run once
// the instance has made enough values, and when the instance ends (the
// sanitizer's leak check sees any that stay); values still reachable from
// the globals or from an outside holder are kept whole.
#include "script_test_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScriptCycles, DroppedCyclesGoAfterRunsAndReachableOnesStay)
{
    script_runner r;
    // Each call leaves a ring of three objects and an array that holds
    // itself, none reachable once the call returns.
    r.run("function ring() { var a = {n: 1}; var b = {n: 2, p: a}; var c = {n: 3, p: b}; a.p = c;"
          " var l = [0]; l[1] = l; return a.n + b.n + c.n; }"
          "var kept = {name: 'kept'}; kept.self = kept; kept.list = [kept, 5];");
    const size_t base = r.in.values.count;
    for (int i = 0; i < 400; i++)
        ASSERT_EQ(r.run("var s = 0; for (var k = 0; k < 10; k++) s = s + ring();").error, "");
    // Without collection the rings of 4,000 calls would still be there.
    EXPECT_LT(r.in.values.count, base + 12000);
    EXPECT_EQ(r.value("kept.self.self.name"), "kept");
    EXPECT_EQ(r.value("kept.list[0].list[1]"), "5");
    EXPECT_EQ(r.value("s"), "60");
}

TEST(ScriptCycles, OutsideHolderKeepsItsValueAndWhatItReaches)
{
    CScriptValueRef outside(new CScriptValue(std::string(), jsv_object), "outside");
    {
        script_runner r;
        r.run("var o = {tag: 'held'}; o.me = o;");
        outside.replace_with(r.in.root->find_child("o")->value);
        r.run("o = 0;");
        js_collect_cycles(r.in.values);
        EXPECT_EQ(outside.value->find_child("tag")->value->get_string(), "held");
        EXPECT_EQ(outside.value->find_child("me")->value, outside.value);
    }
    // The instance is gone; the value lives on, untracked, with its holder,
    // which breaks the ring itself before letting go.
    EXPECT_EQ(outside.value->find_child("tag")->value->get_string(), "held");
    EXPECT_EQ(outside.value->gc_owner, nullptr);
    outside.value->remove_all_children();
}

}  // namespace
