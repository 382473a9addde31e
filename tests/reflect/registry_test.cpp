/*
 * Checks the tables that the reflection registry holds for the fixture classes, from lookups by
 * name or type to fields, methods, constants and enumerations. Lookups hand out pointers into
 * shared tables, so many checks compare addresses, not contents. ClassNamed turns a missing class
 * into an exception, which lets the tests use its result without a null check. The last test drops
 * the fixture names and walks the classes that the registry lists.
 */
#include "core/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reflect/fixture/gauge.h"

namespace Orrin::Fixture {
namespace {

// Throws on an unknown name instead of returning null, so the test that asked fails with the
// missing name in the message. Code that expects a miss must call Registry::FindClass itself.
const ClassInfo& ClassNamed(std::string_view name) {
  const ClassInfo* cls = Registry::FindClass(name);
  if (!cls) throw std::runtime_error("no class " + std::string(name));
  return *cls;
}

// Gathers the names as std::string, so that one EXPECT_EQ compares their text and order instead of
// char pointers.
std::vector<std::string> FieldNames(const ClassInfo& cls) {
  std::vector<std::string> names;
  for (const FieldInfo& field : cls.fields) names.push_back(field.name);
  return names;
}

TEST(Registry, FindsClassesByNameAndByType) {
  const ClassInfo& gauge = ClassNamed("Orrin.Fixture.Gauge");
  // Name, C++ type and StaticClass must all lead to the same ClassInfo object; an equal copy would
  // fail these address checks.
  EXPECT_EQ(Registry::ClassOf<Gauge>(), &gauge);
  EXPECT_EQ(&Gauge::StaticClass(), &gauge);
  EXPECT_STREQ(gauge.name, "Gauge");
  EXPECT_STREQ(gauge.nameSpace, "Orrin.Fixture");
  EXPECT_EQ(Registry::FindClass("Orrin.Fixture.Nothing"), nullptr);
  EXPECT_EQ(&ClassNamed("Orrin.Object"), &Detail::RootClass());
}

TEST(Registry, AnObjectKnowsItsMostDerivedClass) {
  // The static type is Gauge on purpose: an answer taken from the reference's type instead of the
  // object would give Gauge and fail.
  Ref<Gauge> dial = New<Dial>();
  EXPECT_STREQ(dial->GetClass().fullName, "Orrin.Fixture.Dial");
  const Object& object = *dial;
  EXPECT_EQ(&ClassOf(object), &Dial::StaticClass());
}

TEST(Registry, IsATestsFollowBasesAndInterfaces) {
  const ClassInfo& dial = ClassNamed("Orrin.Fixture.Dial");
  const ClassInfo& gauge = ClassNamed("Orrin.Fixture.Gauge");
  EXPECT_TRUE(dial.IsA(gauge));
  EXPECT_TRUE(dial.IsA(ClassNamed("Orrin.Fixture.Shape")));
  EXPECT_TRUE(dial.IsA(Detail::RootClass()));
  EXPECT_FALSE(gauge.IsA(dial));
  // A value type stands outside the object hierarchy, so even the root class is no base of it.
  EXPECT_FALSE(ClassNamed("Orrin.Fixture.Point").IsA(Detail::RootClass()));
  EXPECT_EQ(dial.Base(), &gauge);
  ASSERT_EQ(gauge.interfaces.size(), 1u);
  EXPECT_TRUE(ClassNamed("Orrin.Fixture.Shape").IsInterface());
}

TEST(Registry, ClassFlagsSayWhatScriptsMayDo) {
  EXPECT_TRUE(ClassNamed("Orrin.Fixture.Gauge").IsHookable());
  EXPECT_TRUE(ClassNamed("Orrin.Fixture.Meter").IsAbstract());
  // An abstract class lists no constructors, so there is nothing to create it with through the
  // table.
  EXPECT_TRUE(ClassNamed("Orrin.Fixture.Meter").constructors.empty());
  EXPECT_TRUE(ClassNamed("Orrin.Fixture.Point").IsValueType());
  EXPECT_FALSE(ClassNamed("Orrin.Fixture.Point").IsHookable());
  EXPECT_EQ(ClassNamed("Orrin.Fixture.Point").size, sizeof(Point));
  EXPECT_EQ(ClassNamed("Orrin.Fixture.Gauge").reach, Reach::All);
  EXPECT_EQ(ClassNamed("Orrin.Fixture.Sealed").reach, Reach::Public);
}

TEST(Registry, TwoClassesOfOneNameLiveInTheirNamespaces) {
  const ClassInfo& alpha = ClassNamed("Orrin.Fixture.Alpha.Item");
  const ClassInfo& beta = ClassNamed("Orrin.Fixture.Beta.Item");
  EXPECT_NE(&alpha, &beta);
  // The short names are equal, so only the full name or the C++ type tells the two classes apart.
  EXPECT_STREQ(alpha.name, beta.name);
  EXPECT_EQ(Registry::ClassOf<Beta::Item>(), &beta);
}

TEST(Registry, FieldsComeInDeclarationOrderWithWhatTemplatesStore) {
  const ClassInfo& gauge = ClassNamed("Orrin.Fixture.Gauge");
  std::vector<std::string> expected{"created", "speed", "runtime",   "title",   "next",   "mood",
                                    "where",   "marks", "transform", "onEmpty", "hidden", "level_"};
  // Static and private fields take their place in the same order as the others, so moving a
  // declaration in Gauge changes this list.
  EXPECT_EQ(FieldNames(gauge), expected);
  // Stored and script are separate answers: runtime is open to scripts but not stored, while
  // hidden is private and still both.
  struct Case {
    const char* name;
    bool isStatic, stored, script;
    TypeKind kind;
  };
  for (const Case& c :
       {Case{"created", true, false, true, TypeKind::Int32}, Case{"speed", false, true, true, TypeKind::Float32},
        Case{"runtime", false, false, true, TypeKind::Int32},  // NOT_STORED
        Case{"next", false, true, true, TypeKind::Object}, Case{"mood", false, true, true, TypeKind::Enum},
        Case{"where", false, true, true, TypeKind::Value}, Case{"marks", false, true, true, TypeKind::List},
        Case{"transform", false, true, true, TypeKind::Callback}, Case{"onEmpty", false, true, true, TypeKind::Event},
        Case{"hidden", false, true, true, TypeKind::Int32},      // STORED, private
        Case{"level_", false, false, true, TypeKind::Int32}}) {  // private, reach all
    SCOPED_TRACE(c.name);
    const FieldInfo* field = gauge.FindField(c.name);
    // An ASSERT leaves the whole test, not just this round of the loop, so the cases after a
    // missing field are not tried.
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->IsStatic(), c.isStatic);
    EXPECT_EQ(field->IsStored(), c.stored);
    EXPECT_EQ(field->IsScript(), c.script);
    EXPECT_EQ(field->type->kind, c.kind);
  }
  // A host-only field has no entry at all, instead of an entry with its flags off.
  EXPECT_EQ(gauge.FindField("cells_"), nullptr);  // HOST_ONLY
  // The field's type is the class that declares it, so the link must lead back to the very table
  // being read.
  EXPECT_EQ(gauge.FindField("next")->type->Class(), &gauge);
  EXPECT_EQ(gauge.FindField("marks")->type->element->kind, TypeKind::Int32);
  EXPECT_EQ(gauge.FindField("transform")->type->signature->params.size(), 1u);
}

TEST(Registry, ReachPublicHidesPrivateMembersFromScripts) {
  const ClassInfo& sealed = ClassNamed("Orrin.Fixture.Sealed");
  EXPECT_TRUE(sealed.FindField("open")->IsScript());
  // The field shut has no entry, while the method Hidden keeps one that answers false to IsScript.
  // Finding a method is therefore not enough to know that scripts may call it.
  EXPECT_EQ(sealed.FindField("shut"), nullptr);
  ASSERT_EQ(sealed.FindMethods("Hidden").size(), 1u);  // kept for its hook slot
  EXPECT_FALSE(sealed.FindMethods("Hidden")[0].IsScript());
  EXPECT_TRUE(sealed.FindMethods("Peek")[0].IsScript());
}

TEST(Registry, MethodsKeepOverloadsParametersAndAnnotations) {
  const ClassInfo& gauge = ClassNamed("Orrin.Fixture.Gauge");
  EXPECT_EQ(gauge.FindMethods("Animate").size(), 2u);
  EXPECT_TRUE(gauge.FindMethods("Twice")[0].IsStatic());
  EXPECT_TRUE(gauge.FindMethods("Secret").empty());  // HOST_ONLY
  EXPECT_TRUE(gauge.FindMethods("Template").empty());
  // Lookup goes by the script name and minds case: Template finds nothing, template finds the one
  // method.
  ASSERT_EQ(gauge.FindMethods("template").size(), 1u);  // SCRIPT_NAME
  EXPECT_STREQ(gauge.FindMethods("Marked")[0].marks[0].value, "shown");
  EXPECT_EQ(gauge.FindMethods("Plain")[0].slot, nullptr);  // NO_HOOK
  EXPECT_NE(gauge.FindMethods("Total")[0].slot, nullptr);

  const Signature& describe = gauge.FindMethods("Describe")[0].signature;
  // Only parameters that a caller must pass are counted: the second has a default, which leaves 1.
  EXPECT_EQ(describe.required, 1);
  EXPECT_TRUE(describe.params[1].HasDefault());
  const Signature& split = gauge.FindMethods("Split")[0].signature;
  EXPECT_TRUE(split.params[1].IsOut());
  // An in-out parameter still brings a value in, so it counts as required: parameters 0 and 2 make
  // the 2 expected below, and parameter 1 adds nothing.
  EXPECT_TRUE(split.params[2].IsInOut());
  EXPECT_EQ(split.required, 2);  // the out parameter is not passed
  EXPECT_TRUE(gauge.FindMethods("Sum")[0].signature.params[0].IsVariadic());
  // Lookup climbs from a class to its bases and never down to derived ones.
  EXPECT_EQ(gauge.FindMethods("Spin").size(), 0u);                                // a derived class's own method
  EXPECT_EQ(ClassNamed("Orrin.Fixture.Dial").FindMethods("Animate").size(), 2u);  // found through the base
}

TEST(Registry, PropertiesIndexersConstantsAndConstructors) {
  const ClassInfo& gauge = ClassNamed("Orrin.Fixture.Gauge");
  const PropertyInfo* level = gauge.FindProperty("Level");
  ASSERT_NE(level, nullptr);
  EXPECT_STREQ(level->getter->name, "GetLevel");
  EXPECT_STREQ(level->setter->name, "SetLevel");
  const IndexerInfo* indexer = gauge.FindIndexer();
  ASSERT_NE(indexer, nullptr);
  EXPECT_EQ(indexer->key->kind, TypeKind::Int32);
  EXPECT_NE(indexer->set, nullptr);
  const FieldInfo* max = gauge.FindConstant("kMax");
  ASSERT_NE(max, nullptr);
  // A constant belongs to no instance, so it is read with an empty Arg. Its null write below marks
  // it as read-only.
  EXPECT_EQ(max->read(Arg{}).integer, Gauge::kMax);
  EXPECT_EQ(max->write, nullptr);
  EXPECT_STREQ(gauge.FindConstant("kLabel")->read(Arg{}).text.data, "gauge");
  EXPECT_EQ(gauge.constructors.size(), 3u);
}

TEST(Registry, EnumerationsWithValuesNestedTypesAndExtensions) {
  const EnumInfo* mood = Registry::FindEnum("Orrin.Fixture.Mood");
  ASSERT_NE(mood, nullptr);
  EXPECT_EQ(Registry::FindEnum(typeid(Mood)), mood);
  ASSERT_EQ(mood->values.size(), 2u);
  // Find goes from name to value and NameOf from value to name. Values may have gaps: Mood has two
  // entries, 0 and 5, so a value is no index into the list.
  EXPECT_EQ(mood->Find("Angry")->value, 5);
  EXPECT_STREQ(mood->NameOf(0), "Calm");
  EXPECT_EQ(Registry::FindEnum("Orrin.Fixture.Wide")->values[0].value, -1);  // the bit pattern
  // The stored value alone is ambiguous: an unsigned value with all its bits set equals -1 here,
  // and this flag tells a reader which one is meant.
  EXPECT_TRUE(Registry::FindEnum("Orrin.Fixture.Wide")->isUnsigned);

  const ClassInfo& gauge = ClassNamed("Orrin.Fixture.Gauge");
  ASSERT_EQ(gauge.nestedEnums.size(), 1u);
  EXPECT_STREQ(gauge.nestedEnums[0]->fullName, "Orrin.Fixture.Gauge.Step");
  EXPECT_EQ(Registry::FindEnum("Orrin.Fixture.Gauge.Step"), gauge.nestedEnums[0]) << "found by name, as fields are";
  ASSERT_EQ(gauge.nestedClasses.size(), 1u);
  EXPECT_STREQ((*gauge.nestedClasses[0])->fullName, "Orrin.Fixture.Gauge.Part");
  // For a nested class the full name of the outer class serves as the namespace.
  EXPECT_STREQ((*gauge.nestedClasses[0])->nameSpace, "Orrin.Fixture.Gauge");

  auto doubled = ClassNamed("Orrin.Fixture.Dial").FindExtensions("Doubled");
  ASSERT_EQ(doubled.size(), 1u);
  EXPECT_TRUE(doubled[0]->IsExtension());
}

TEST(Registry, EveryTypeInTheTablesIsResolved) {
  // Walks everything: a type that names a class or enumeration must find it.
  for (const ClassInfo* cls : Registry::Classes()) {
    for (const FieldInfo& field : cls->fields) {
      // Names the class and field in a failure. The checks below are EXPECTs, so one run reports
      // every unresolved type and not just the first.
      SCOPED_TRACE(std::string(cls->fullName) + "." + field.name);
      // Reads as "if it names a class, the class is found": a type without the link passes on the
      // first half.
      EXPECT_TRUE(!field.type->classInfo || field.type->Class());
      EXPECT_TRUE(!field.type->enumeration || field.type->Enumeration());
    }
  }
}

}  // namespace
}  // namespace Orrin::Fixture
