#include "datatables/res_script.h"

#include <gtest/gtest.h>

#include "datatables/base_tools_lib.h"
#include "datatables/default_file_system.h"
#include "datatables/text_decoder.h"
#include "support.h"

namespace basetools {
namespace {

using testing::Fixture;
using testing::MemoryFileSystem;

struct Loaded {
  Ref<CResScript2> script;
  bool ok;
};

Loaded Load(const std::vector<std::uint8_t>& bytes, std::uint32_t startId = 0) {
  auto files = New<MemoryFileSystem>();
  files->Add("s.xml", bytes);
  auto script = New<CResScript2>(startId, testing::kScrambleKey);
  const bool ok = script->LoadResScript("s.xml", files);
  return {script, ok};
}

Loaded Load(const std::string& xml, std::uint32_t startId = 0) { return Load(testing::Bytes(xml), startId); }

/// "name#id{children}" for the whole tree.
std::string Shape(IResObject2& object) {
  std::string text = object.GetObjectName() + "#" + std::to_string(object.GetID());
  if (object.GetSubObjectCount() == 0) return text;
  text += "{";
  for (int i = 0; i < object.GetSubObjectCount(); ++i) {
    if (i) text += ",";
    text += Shape(*object.GetSubObjectByIndex(i));
  }
  return text + "}";
}

std::string Nested(int depth, bool objectForm) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += objectForm ? "<o _r_nid_=\"" + std::to_string(i) + "\">" : "<e>";
    close += objectForm ? "</o>" : "</e>";
  }
  if (objectForm) return "<s magic=\"xd107\" maxobjid=\"" + std::to_string(depth) + "\">" + open + close + "</s>";
  return open + close;
}

TEST(ResScript, PlainFormNamesObjectsAfterElementsAndNumbersThemDepthFirst) {
  Loaded loaded = Load("<A x=\"1\" _r_nid_=\"9\"><B><C/></B><!-- skipped --><D/></A>");
  ASSERT_TRUE(loaded.ok) << loaded.script->GetLastError();
  Ref<IResObject2> root = loaded.script->GetResObjectRoot();
  EXPECT_EQ(Shape(*root), "A#0{B#1{C#2},D#3}");
  EXPECT_EQ(root->GetPropertyString("x", ""), "1");
  EXPECT_EQ(root->GetPropertyString("_r_nid_", "absent"), "absent");
}

TEST(ResScript, ObjectFormTakesIdsAndNamesFromReservedAttributes) {
  Loaded loaded = Load(
      "<any magic=\"xd107\" maxobjid=\"7\"><r _r_nid_=\"0\" _r_nname_=\"A\" x=\"1\">"
      "<q _r_nid_=\"7\" _r_nname_=\"B\"><q _r_nid_=\"3\" _r_nname_=\"C\"/></q></r></any>");
  ASSERT_TRUE(loaded.ok) << loaded.script->GetLastError();
  EXPECT_EQ(Shape(*loaded.script->GetResObjectRoot()), "A#0{B#7{C#3}}");
  EXPECT_EQ(loaded.script->GetResObjectRoot()->GetPropertyString("x", ""), "1");
}

TEST(ResScript, ObjectFormRegistrationFailures) {
  const struct {
    const char* xml;
    const char* error;
  } cases[] = {
      {"<s magic=\"xd107\"><o _r_nid_=\"0\"><o _r_nid_=\"1\"/></o></s>",
       "注册结点时ID产生异常,  ObjID: 1     MaxObjID:0 "},
      {"<s magic=\"xd107\" maxobjid=\"9\"><o _r_nid_=\"0\"><o _r_nid_=\"5\"/><o _r_nid_=\"5\"/></o></s>",
       "注册结点时发现重复的ObjID: 5"},
      {"<s magic=\"xd107\"><!-- first --><o _r_nid_=\"0\"/></s>",
       "RootElement 结点为null, 脚本文件已经损坏. 如果不是手工编辑文件, 请联系开发人员."},
  };
  for (const auto& c : cases) {
    Loaded loaded = Load(c.xml);
    EXPECT_FALSE(loaded.ok) << c.xml;
    EXPECT_EQ(loaded.script->GetLastError(), c.error) << c.xml;
  }
}

TEST(ResScript, CommentEndsAnObjectFormChildListButNotAPlainOne) {
  Loaded object = Load(
      "<s magic=\"xd107\" maxobjid=\"3\"><o _r_nid_=\"0\" _r_nname_=\"R\">"
      "<o _r_nid_=\"1\" _r_nname_=\"a\"/><!-- end --><o _r_nid_=\"2\" _r_nname_=\"b\"/></o></s>");
  ASSERT_TRUE(object.ok) << object.script->GetLastError();
  EXPECT_EQ(Shape(*object.script->GetResObjectRoot()), "R#0{a#1}");
}

TEST(ResScript, MalformedIdsRaiseFormatErrors) {
  EXPECT_THROW(Load("<s magic=\"xd107\"><o/></s>"), Orrin::FormatError);
  EXPECT_THROW(Load("<s magic=\"xd107\" maxobjid=\"x\"><o _r_nid_=\"0\"/></s>"), Orrin::FormatError);
}

TEST(ResScript, NestingIsLimitedSoDeepFilesFailInsteadOfOverflowing) {
  for (bool objectForm : {false, true}) {
    EXPECT_TRUE(Load(Nested(CResScript2::kMaxDepth, objectForm)).ok);
    Loaded deep = Load(Nested(100000, objectForm));
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.script->GetLastError(), "脚本文件的结点嵌套超过256层");
  }
}

TEST(ResScript, ScrambledFiles) {
  // The plain text is cut to the length the head declares.
  Loaded seven = Load(Fixture("scripts/seven.rs"));
  ASSERT_TRUE(seven.ok) << seven.script->GetLastError();
  EXPECT_TRUE(seven.script->IsEncrypt());
  EXPECT_EQ(seven.script->GetResObjectRoot()->GetObjectName(), "a");

  // A head of another version is no head: the file is parsed from its first byte, and that fails.
  Loaded version2 = Load(Fixture("scripts/version2.rs"));
  EXPECT_FALSE(version2.ok);
  EXPECT_FALSE(version2.script->IsEncrypt());
  EXPECT_FALSE(version2.script->GetLastError().empty());

  auto files = New<MemoryFileSystem>();
  files->Add("GameScheme.dsr", Fixture("forms/body30.dsr"));
  auto script = New<CResScript2>(0, testing::kScrambleKey);
  EXPECT_FALSE(script->LoadResScript("GameScheme.dsr", files));
  EXPECT_EQ(script->GetLastError(), "解密文件时发生错误.   file:GameScheme.dsr");
}

TEST(ResScript, ShortFilesAreNeverTakenForAHead) {
  EXPECT_TRUE(Load("<a/>").ok);
  CResScriptFileEncrypt decoder(0);
  bool scrambled = true;
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> head(28, 0);
  head[0] = 0xBA, head[1] = 0xF1, head[2] = 0xB2, head[3] = 0xC9, head[4] = 1;
  EXPECT_TRUE(decoder.Decrypt(scrambled, plain, head));
  EXPECT_FALSE(scrambled);
}

TEST(ResScript, DeclaredEncoding) {
  const struct {
    const char* xml;
    ENCODE_MODE mode;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", enUtf8},
      {"<?xml version=\"1.0\" encoding=\"gbk\"?><a/>", enAnsi},
      {"<?xml version=\"1.0\"?><a/>", enAnsi},
      {"<a/>", enUtf8},
  };
  for (const auto& c : cases) {
    Loaded loaded = Load(c.xml);
    ASSERT_TRUE(loaded.ok) << c.xml;
    EXPECT_EQ(loaded.script->GetFileEncode(), c.mode) << c.xml;
  }
}

TEST(ResScript, GbkAndMalformedUtf8TextsDecode) {
  const std::string gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?><a n=\"\xD6\xD0\xCE\xC4\"/>";
  EXPECT_EQ(Load(gbk).script->GetResObjectRoot()->GetPropertyString("n", ""), "中文");
  EXPECT_EQ(Load("<a n=\"x\xFFy\"/>").script->GetResObjectRoot()->GetPropertyString("n", ""), "x\uFFFDy");
}

TEST(TextDecoder, MalformedGbkBecomesReplacementsAndDecodingGoesOn) {
  const struct {
    const char* gbk;
    const char* utf8;
  } cases[] = {
      {"\xD6\xD0\xFF\xCE\xC4", "中\uFFFD文"},  // a byte that starts no character
      {"\x81\x20"
       "a",
       "\uFFFD a"},          // a lead byte without its trail byte
      {"a\xD6", "a\uFFFD"},  // cut off at the end
  };
  std::unique_ptr<TextDecoder> decoder = MakeTextDecoder(enStringEncoding_gbk);
  ASSERT_TRUE(decoder);
  for (const auto& c : cases) {
    const std::string gbk = c.gbk;
    std::string text;
    ASSERT_TRUE(decoder->Decode(reinterpret_cast<const std::uint8_t*>(gbk.data()), gbk.size(), text)) << c.utf8;
    EXPECT_EQ(text, c.utf8);
  }
}

TEST(ResObject, PropertiesAndChildren) {
  Loaded loaded = Load("<a i=\" 12 \" n=\"-3\" f=\"1.5\" e=\"\" big=\"2147483648\"><c k=\"1\"/><c k=\"2\"/></a>");
  Ref<IResObject2> root = loaded.script->GetResObjectRoot();
  EXPECT_EQ(root->GetPropertyInt("i", 0), 12);
  EXPECT_EQ(root->GetPropertyInt("n", 0), -3);
  EXPECT_EQ(root->GetPropertyInt("absent", 77), 77);
  for (const char* bad : {"f", "e", "big"}) EXPECT_THROW(root->GetPropertyInt(bad, 0), Orrin::FormatError) << bad;
  EXPECT_EQ(root->GetSubObjectByName("c")->GetPropertyString("k", ""), "1");
  EXPECT_FALSE(root->GetSubObjectByIndex(-1));
  EXPECT_FALSE(root->GetSubObjectByIndex(2));

  auto object = Orrin::Cast<CResObject2>(root);
  EXPECT_FALSE(object->SetPropertyString("_r_nid_", "5"));
  EXPECT_EQ(object->GetPropertyString("_r_nid_", "none"), "none");
  Ref<CResObject2> child = object->CreateChildObject();
  EXPECT_EQ(child->GetID(), 3u);
}

TEST(DefaultFileSystem, ReadsLocalFilesAndNamesTheFailure) {
  auto files = New<CDefaultFileSystem>();
  const std::string present = testing::FixturePath("example/t.bin");
  ASSERT_TRUE(files->IsFileExist(present));
  EXPECT_EQ(files->ReadAllBytes(present)->size(), 83u);

  const std::string missing = testing::FixturePath("no/such.file");
  EXPECT_FALSE(files->IsFileExist(missing));
  EXPECT_FALSE(files->ReadAllBytes(missing));
  const std::string error = files->GetLastError();
  EXPECT_EQ(error.rfind("读取文件时发生异常(", 0), 0u) << error;
  EXPECT_TRUE(error.ends_with(") .  File:" + missing)) << error;
  EXPECT_FALSE(files->IsFileExist(testing::FixturePath("example")));  // a folder is no file
}

TEST(BaseToolsLib, EveryCallMakesNewObjects) {
  Ref<IBaseToolsLib> first = CBaseToolsExporter::CreateBaseToolsLib();
  Ref<IBaseToolsLib> second = CBaseToolsExporter::CreateBaseToolsLib();
  EXPECT_NE(first, second);
  EXPECT_NE(first->CreateDataCenter(), first->CreateDataCenter());
  EXPECT_EQ(first->CreateResScript(41)->GetResObjectRoot()->GetID(), 41u);
}

}  // namespace
}  // namespace basetools
