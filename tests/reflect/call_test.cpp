/*
 * Exercises reflection by name on the fixture classes: building objects, calling methods, reading
 * and writing fields, and reporting errors. Arguments travel as a list of Any and are matched to a
 * constructor or overload; a call answers with a CallResult that holds the return value in result
 * and the by-reference values in outs. Many checks then look at the same object through plain C++,
 * so both views must agree.
 */
#include "core/registry_call.h"

#include <gtest/gtest.h>

#include "reflect/fixture/box.h"
#include "reflect/fixture/gauge.h"
#include "reflect/upper/far.h"

namespace Orrin::Fixture {
namespace {

const ClassInfo& GaugeClass() { return Gauge::StaticClass(); }

TEST(CallByName, ConstructsThroughTheFittingConstructor) {
  // The counter is static and another test here sets it to 100, so only the difference counts.
  int before = Gauge::created;
  Ref<Object> made = Reflect::Construct(GaugeClass(), std::vector<Any>{Any(7)});
  ASSERT_TRUE(made);
  EXPECT_EQ(Gauge::created, before + 1);
  EXPECT_EQ(Cast<Gauge>(made)->GetLevel(), 7.0f);
  Ref<Gauge> titled = Cast<Gauge>(Reflect::Construct(GaugeClass(), std::vector<Any>{Any("bar"), Any(2.5)}));
  EXPECT_EQ(titled->title, "bar");
  EXPECT_EQ(titled->speed, 2.5f);
  EXPECT_THROW(Reflect::Construct(Meter::StaticClass()), ArgumentError);  // abstract
}

TEST(CallByName, ChoosesOverloadsFillsDefaultsAndReturnsOutValues) {
  Ref<Gauge> gauge = New<Gauge>(0);
  gauge->speed = 2.0f;
  gauge->title = "ab";
  // One argument gives speed times it, 2 * 1.5 = 3; the second argument of the other overload
  // multiplies that, 3 * 2 = 6.
  EXPECT_EQ(Reflect::Call(gauge, "Animate", std::vector<Any>{Any(1.5)}).result.AsFloat(), 3.0);
  EXPECT_EQ(Reflect::Call(gauge, "Animate", std::vector<Any>{Any(1.5), Any(2)}).result.AsFloat(), 6.0);
  // With the count left out, its default repeats the title twice; the 1 below adds it once.
  EXPECT_EQ(Reflect::Call(gauge, "Describe", std::vector<Any>{Any("<")}).result.AsText(), "<abab");
  EXPECT_EQ(Reflect::Call(gauge, "Describe", std::vector<Any>{Any("<"), Any(1)}).result.AsText(), "<ab");
  EXPECT_EQ(Reflect::CallStatic(GaugeClass(), "Twice", std::vector<Any>{Any(21)}).result.AsInteger(), 42);

  // Split has three parameters but takes two arguments here: the out text is not passed, only the
  // in-out count. Both come back in outs in parameter order, the count going in as 4 and coming
  // out as 5.
  Reflect::CallResult split = Reflect::Call(gauge, "Split", std::vector<Any>{Any("head tail"), Any(4)});
  EXPECT_TRUE(split.result.AsBool());
  ASSERT_EQ(split.outs.size(), 2u);
  EXPECT_EQ(split.outs[0].AsText(), "head");
  EXPECT_EQ(split.outs[1].AsInteger(), 5);

  EXPECT_EQ(Reflect::Call(gauge, "Sum", std::vector<Any>{Any(1), Any(2), Any(3)}).result.AsInteger(), 6);
  EXPECT_EQ(Reflect::Call(gauge, "Sum").result.AsInteger(), 0);
  gauge->where = {1.0f, 2.0f};
  Any moved = Reflect::Call(gauge, "Where", std::vector<Any>{Any(Point{0.5f, 0.5f})}).result;
  EXPECT_EQ(moved.AsValue<Point>(), (Point{1.5f, 2.5f}));
  // The reflected name need not be a C++ identifier: template is a keyword, so the method must be
  // spelled otherwise in the header.
  EXPECT_EQ(Reflect::Call(gauge, "template").result.AsInteger(), 11);
}

TEST(CallByName, ObjectsExtensionsAndIndexers) {
  Ref<Gauge> gauge = New<Gauge>(3);
  Ref<Gauge> other = New<Dial>();
  Any followed = Reflect::Call(gauge, "Follow", std::vector<Any>{Any(other)}).result;
  EXPECT_EQ(followed.AsObject(), other);
  EXPECT_EQ(gauge->next, other);
  EXPECT_EQ(Reflect::Call(gauge, "Self").result.AsObject(), gauge);  // a reference result is the object
  // Follow takes a reference, which an empty Any cannot supply.
  EXPECT_THROW(Reflect::Call(gauge, "Follow", std::vector<Any>{Any()}), NullReferenceError);
  // A class that the fixture only declares travels like any other.
  Ref<Object> beyond = Reflect::Call(gauge, "Beyond").result.AsObject();
  ASSERT_TRUE(Cast<Far>(beyond));
  EXPECT_EQ(Cast<Far>(beyond)->depth, 2);
  // Total is hidden (3) + level (3); the extension doubles it.
  EXPECT_EQ(Reflect::Call(gauge, "Doubled").result.AsInteger(), 12);

  const IndexerInfo& indexer = *GaugeClass().FindIndexer();
  // The setter takes the index first and the value last; the getter reuses the array through a
  // span of one, so it sees the index alone.
  Any index[] = {Any(2), Any(40)};
  Reflect::Invoke(*indexer.set, Arg::ObjectRef(gauge.Get()), index);
  EXPECT_EQ((*gauge)[2], 40);
  EXPECT_EQ(Reflect::Invoke(*indexer.get, Arg::ObjectRef(gauge.Get()), std::span(index, 1)).result.AsInteger(), 40);
}

TEST(CallByName, FieldsPropertiesAndConstantsByName) {
  Ref<Gauge> gauge = New<Gauge>();
  Reflect::Set(gauge, "speed", Any(4.0));
  Reflect::Set(gauge, "title", Any("t"));
  // An enumeration takes its integer value, 5 being Mood::Angry.
  Reflect::Set(gauge, "mood", Any(5));
  Reflect::Set(gauge, "Level", Any(9));
  Reflect::Set(gauge, "hidden", Any(1));
  EXPECT_EQ(gauge->speed, 4.0f);
  EXPECT_EQ(gauge->title, "t");
  EXPECT_EQ(gauge->mood, Mood::Angry);
  EXPECT_EQ(Reflect::Get(gauge, "Level").AsFloat(), 9.0);
  EXPECT_EQ(Reflect::Get(gauge, "hidden").AsInteger(), 1);
  EXPECT_EQ(Reflect::Get(gauge, "kMax").AsInteger(), 10);
  EXPECT_EQ(Reflect::GetStatic(GaugeClass(), "kLabel").AsText(), "gauge");
  Reflect::SetStatic(GaugeClass(), "created", Any(100));
  EXPECT_EQ(Gauge::created, 100);

  Ref<Gauge> next = New<Gauge>();
  Reflect::Set(gauge, "next", Any(next));
  EXPECT_EQ(Reflect::Get(gauge, "next").AsObject(), next);
  // An empty Any clears an object field instead of failing.
  Reflect::Set(gauge, "next", Any());
  EXPECT_FALSE(gauge->next);
  Reflect::Set(gauge, "where", Any(Point{3.0f, 4.0f}));
  EXPECT_EQ(gauge->where, (Point{3.0f, 4.0f}));
  // A field on a base class is found from the derived one.
  Ref<Gauge> dial = New<Dial>();
  Reflect::Set(dial, "speed", Any(0.5));
  EXPECT_EQ(dial->speed, 0.5f);
}

TEST(CallByName, ErrorsNameTheMemberAndWhatWasExpected) {
  Ref<Gauge> gauge = New<Gauge>();
  // Returns a text that matches none of the searches when nothing is thrown, so a missing error
  // fails the check.
  auto message = [&](auto&& call) {
    try {
      call();
    } catch (const Error& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  EXPECT_NE(message([&] { Reflect::Call(gauge, "Nope"); }).find("Orrin.Fixture.Gauge.Nope"), std::string::npos);
  EXPECT_NE(message([&] { Reflect::Get(gauge, "nope"); }).find("Orrin.Fixture.Gauge.nope"), std::string::npos);
  EXPECT_NE(message([&] { Reflect::Set(gauge, "kMax", Any(1)); }).find("read-only"), std::string::npos);
  EXPECT_NE(message([&] { Reflect::Set(gauge, "speed", Any("fast")); }).find("float32"), std::string::npos);
  EXPECT_NE(message([&] { Reflect::Call(gauge, "Animate", std::vector<Any>{Any("x")}); }).find("overload"),
            std::string::npos);
  // An integer that does not fit the parameter's width.
  EXPECT_THROW(Reflect::Set(gauge, "mood", Any(1.5)), ArgumentError);
  // The value is built from int64_t because 1 << 40 would shift past the width of an int; 2^40
  // must be refused rather than cut to its low 32 bits, which are 0.
  EXPECT_THROW(Reflect::Call(gauge, "Twice", std::vector<Any>{Any(int64_t{1} << 40)}), ArgumentError);

  // The Ref still points at the object after Destroy, yet access by name treats a destroyed object
  // like a null one.
  gauge->Destroy();
  EXPECT_THROW(Reflect::Call(gauge, "Total"), NullReferenceError);
  EXPECT_THROW(Reflect::Get(gauge, "speed"), NullReferenceError);
  EXPECT_THROW(Reflect::Call(nullptr, "Total"), NullReferenceError);
}

}  // namespace
}  // namespace Orrin::Fixture

namespace Orrin::Fixture {
namespace {

TEST(CallByName, ChosenInstancesOfAGenericClassAreClassesOfTheirOwn) {
  const ClassInfo* ints = Registry::FindClass("Orrin.Fixture.IntBox");
  const ClassInfo* texts = Registry::FindClass("Orrin.Fixture.TextBox");
  ASSERT_NE(ints, nullptr);
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(Registry::ClassOf<Box<int>>(), ints);
  EXPECT_TRUE(ints->Is(ClassInfo::kInstance));
  EXPECT_EQ(ints->FindField("value")->type->kind, TypeKind::Int32);
  EXPECT_EQ(texts->FindField("value")->type->kind, TypeKind::Text);

  Ref<Object> box = Reflect::Construct(*texts);
  // box is a plain Ref<Object>, so Put is looked up on the object's own class.
  Reflect::Call(box, "Put", std::vector<Any>{Any("kept")});
  EXPECT_EQ(Reflect::Call(box, "Get").result.AsText(), "kept");
  EXPECT_EQ(Reflect::CallStatic(*ints, "Kind").result.AsInteger(), 4);
  // Each instance has its own slot, so a hook on Get of one leaves the other alone.
  EXPECT_NE(ints->FindMethods("Get")[0].slot, texts->FindMethods("Get")[0].slot);
}

}  // namespace
}  // namespace Orrin::Fixture
