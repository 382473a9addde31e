/*
 * Checks the JSON value type from text to tree and back: parsing, forgiving typed reads, edits,
 * writing, and the errors for malformed or too deeply nested text. The tests mostly parse a
 * literal and read it through the indexer, which yields null for what is absent, while At throws.
 * Written text is parsed again and compared, so the writer and the parser have to change together.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/errors.h"

namespace Orrin {
namespace {

TEST(Json, ParsesEveryKindOfValue) {
  const Json json = Json::Parse(R"( {"n": null, "t": true, "i": -42, "big": 18446744073709551615, "d": 0.5,
                                     "s": "a\"\u00e9\ud83d\ude00", "a": [1, [2], {}], "o": {"x": 1}} )");
  EXPECT_TRUE(json["n"].IsNull());
  EXPECT_TRUE(json["t"].AsBool());
  EXPECT_EQ(json["i"].AsInteger(), -42);
  // This is 2^64 - 1, above the signed 64-bit maximum, so the parser keeps it as a double rather
  // than failing or wrapping to -1.
  EXPECT_EQ(json["big"].GetType(), Json::Type::Double);
  EXPECT_EQ(json["d"].AsDouble(), 0.5);
  // The escapes d83d and de00 form a surrogate pair: 0x10000 + 0x3d * 0x400 + 0x200 gives the
  // single code point 1F600.
  EXPECT_EQ(json["s"].AsString(), "a\"\u00e9\U0001F600");
  EXPECT_EQ(json["a"].Size(), 3u);
  EXPECT_EQ(json["a"][1][0].AsInteger(), 2);
  EXPECT_TRUE(json["a"][2].IsObject());
  EXPECT_EQ(json["o"]["x"].AsInteger(), 1);
  EXPECT_EQ(Json::Parse("7").AsInteger(), 7);
  EXPECT_EQ(Json::Parse(" \"x\" ").AsString(), "x");
}

TEST(Json, TypedReadsFallBackOnMissingOrMistypedValues) {
  const Json json = Json::Parse(R"({"port": "80", "ratio": 2.0, "half": 2.5, "list": [true]})");
  EXPECT_EQ(json["port"].AsInteger(8080), 8080);
  // Indexing a missing key gives a null value that can be indexed again, so a whole path needs one
  // fallback at its end.
  EXPECT_EQ(json["missing"]["deeper"].AsInteger(3), 3);
  EXPECT_EQ(json["ratio"].AsInteger(), 2);  // a double holding an integer
  EXPECT_EQ(json["half"].AsInteger(-1), -1);
  EXPECT_EQ(json["port"].AsString("none"), "80");
  EXPECT_EQ(json["list"].AsString("none"), "none");
  EXPECT_TRUE(json["list"][5].IsNull());
  EXPECT_EQ(json["list"][0].AsBool(), true);
  EXPECT_EQ(Json(1e300).AsInteger(9), 9);
  EXPECT_THROW(json.At("missing"), RangeError);
  EXPECT_THROW(json["list"].At(1), RangeError);
  EXPECT_THROW(json["port"].At(0), StateError);
}

TEST(Json, ObjectsKeepInsertionOrderAndTheLastValueOfADuplicateKey) {
  Json json = Json::Parse(R"({"b": 1, "a": 2, "b": 3})");
  ASSERT_EQ(json.Size(), 2u);
  // The repeated b keeps its first position and takes the later value, so the order stays b, a.
  EXPECT_EQ(json.Members()[0].first, "b");
  EXPECT_EQ(json["b"].AsInteger(), 3);
  json.Set("c", "x");
  // Set returns the stored value itself, so Add fills the array inside the object.
  json.Set("a", Json::MakeArray()).Add(1);
  EXPECT_TRUE(json.Remove("b"));
  EXPECT_FALSE(json.Remove("b"));
  EXPECT_EQ(json.Write(), R"({"a":[1],"c":"x"})");
  // Many members: look-up stays right as the member list grows and shrinks.
  Json wide;
  for (int i = 0; i < 1000; ++i) wide.Set("k" + std::to_string(i), i);
  for (int i = 0; i < 1000; i += 2) wide.Remove("k" + std::to_string(i));
  EXPECT_EQ(wide.Size(), 500u);
  EXPECT_EQ(wide["k999"].AsInteger(), 999);
  EXPECT_FALSE(wide.Contains("k998"));
  const Json copy = wide;
  EXPECT_EQ(copy["k501"].AsInteger(), 501);
  EXPECT_EQ(copy, wide);
  EXPECT_THROW(Json(5).Set("x", 1), StateError);
}

TEST(Json, WritesCompactAndIndentedTextThatReadsBack) {
  Json json;
  json.Set("name", "tab\there \"quoted\" \x01");
  json.Set("values", Json::MakeArray());
  json.At("values").Add(1.0);
  json.At("values").Add(0.1);
  json.At("values").Add(-3);
  json.Set("empty", Json::MakeObject());
  json.Set("nothing", nullptr);
  // An integral double keeps its .0 in the text; without it 1.0 would read back as an integer and
  // lose its type.
  EXPECT_EQ(json.Write(), R"({"name":"tab\there \"quoted\" \u0001","values":[1.0,0.1,-3],"empty":{},"nothing":null})");
  EXPECT_EQ(json.Write(2),
            "{\n  \"name\": \"tab\\there \\\"quoted\\\" \\u0001\",\n  \"values\": [\n    1.0,\n"
            "    0.1,\n    -3\n  ],\n  \"empty\": {},\n  \"nothing\": null\n}");
  const Json back = Json::Parse(json.Write(2));
  EXPECT_EQ(back, json);
  EXPECT_EQ(back["values"][0].GetType(), Json::Type::Double);
  EXPECT_EQ(Json(std::numeric_limits<double>::quiet_NaN()).Write(), "null");
  // A lone lead byte is replaced by U+FFFD when writing, whereas the parser refuses the same byte
  // with a FormatError.
  EXPECT_EQ(Json("bad \xC3").Write(), "\"bad \uFFFD\"");
}

TEST(Json, ReportsWhereTheTextIsMalformed) {
  try {
    Json::Parse("{\n  \"a\": tru,\n  \"b\": 1}");
    FAIL();
  } catch (const FormatError& error) {
    EXPECT_TRUE(std::string_view(error.what()).starts_with("bad JSON at line 2, column")) << error.what();
  }
  for (const char* bad : {"", "{", "[1,]", "{\"a\":1,}", "// c\n1", "1 2", "{'a':1}", "\"\xC3\"", "nul", "[1}"}) {
    EXPECT_THROW(Json::Parse(bad), FormatError) << bad;
  }
}

TEST(Json, RefusesNestingBeyondTheDepthLimit) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_NO_THROW(Json::Parse(nested(kMaxJsonDepth)));
  EXPECT_THROW(Json::Parse(nested(kMaxJsonDepth + 1)), FormatError);
  EXPECT_THROW(Json::Parse(std::string(1'000'000, '[')), FormatError);  // would exhaust a recursive parser
  // With a limit of 1 the outer object uses the only level, so the inner one is refused.
  EXPECT_THROW(Json::Parse(R"({"a":{"b":1}})", 1), FormatError);
}

}  // namespace
}  // namespace Orrin
