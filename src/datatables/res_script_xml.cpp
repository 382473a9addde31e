// Reading a resource script: the file through the host's file system, the XML through pugixml, and the copy of
// either XML form into the object tree.

#include <pugixml.hpp>

#include <cstring>
#include <string_view>

#include "core/format.h"
#include "core/number.h"
#include "datatables/default_file_system.h"
#include "datatables/res_script.h"
#include "datatables/text_decoder.h"

namespace basetools {

struct XmlDocument {
  pugi::xml_document document;
};

void XmlDocumentDeleter::operator()(XmlDocument* document) const { delete document; }

namespace {

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_declaration;
constexpr std::string_view kObjectFormMagic = "xd107";
constexpr std::size_t kDeclarationSearch = 512;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

/// UTF-16 and UTF-32 files (marked by a byte-order mark or by zero bytes in the first character) are left to the
/// parser, which knows them.
bool IsWideText(const std::vector<std::uint8_t>& text) {
  if (text.size() < 2) return false;
  if ((text[0] == 0xFE && text[1] == 0xFF) || (text[0] == 0xFF && text[1] == 0xFE)) return true;
  return text[0] == 0 || text[1] == 0;
}

/// The encoding named by the XML declaration at the start of `text`, or "" when there is none.
std::string_view DeclaredEncoding(const std::vector<std::uint8_t>& text) {
  std::string_view head(reinterpret_cast<const char*>(text.data()), std::min(text.size(), kDeclarationSearch));
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  if (head.substr(0, 5) != "<?xml") return {};
  head = head.substr(0, head.find("?>"));
  std::size_t at = head.find("encoding");
  if (at == std::string_view::npos) return {};
  at = head.find_first_of("\"'", at);
  if (at == std::string_view::npos) return {};
  const std::size_t end = head.find(head[at], at + 1);
  if (end == std::string_view::npos) return {};
  return head.substr(at + 1, end - at - 1);
}

bool IsGbkName(std::string_view name) {
  for (std::string_view gbk : {"gbk", "gb2312", "gb18030", "cp936", "x-gbk"}) {
    if (EqualsIgnoringCase(name, gbk)) return true;
  }
  return false;
}

/// The children of an object-form element: a lazy walk from the first child through its siblings that ends at the
/// first node that is not an element.
class ElementRun {
 public:
  class iterator {
   public:
    explicit iterator(pugi::xml_node node) : m_node(node.type() == pugi::node_element ? node : pugi::xml_node()) {}
    pugi::xml_node operator*() const { return m_node; }
    iterator& operator++() {
      *this = iterator(m_node.next_sibling());
      return *this;
    }
    bool operator==(const iterator& other) const { return m_node == other.m_node; }

   private:
    pugi::xml_node m_node;
  };

  explicit ElementRun(pugi::xml_node parent) : m_first(parent.first_child()) {}
  iterator begin() const { return iterator(m_first); }
  iterator end() const { return iterator(pugi::xml_node()); }

 private:
  pugi::xml_node m_first;
};

/// Copies an object-form element and its children into `object`.
class CXMLNodeAccessor {
 public:
  explicit CXMLNodeAccessor(pugi::xml_node node) : m_node(node) {}

  bool IsResScriptXML() const { return m_node.attribute("magic").value() == kObjectFormMagic; }
  /// The first child node when it is an element.
  bool GetFirstChild(pugi::xml_node& child) const {
    child = m_node.first_child();
    return child && child.type() == pugi::node_element;
  }
  std::uint32_t GetMaxNodeID() const {
    pugi::xml_attribute attribute = m_node.attribute("maxobjid");
    return attribute ? Orrin::Parse<std::uint32_t>(attribute.value()) : 0;
  }
  bool AssignToResObject(CResObject2& object, std::string& error) const { return __Assign(m_node, object, 1, error); }

 private:
  static std::string __GetNodeName(pugi::xml_node node) { return node.attribute(CReserveKey::kObjectName).value(); }
  static pugi::xml_object_range<pugi::xml_attribute_iterator> __GetAllAttribute(pugi::xml_node node) {
    return node.attributes();
  }
  // The child list ends at the first node that is not an element: content relies on a comment cutting it short.
  static ElementRun __GetAllChildren(pugi::xml_node node) { return ElementRun(node); }
  static std::uint32_t __GetNodeID(pugi::xml_node node) {
    pugi::xml_attribute id = node.attribute(CReserveKey::kObjectID);
    if (!id) throw Orrin::FormatError(std::string("resource script object without ") + CReserveKey::kObjectID);
    return Orrin::Parse<std::uint32_t>(id.value());
  }

  bool __Assign(pugi::xml_node node, CResObject2& object, int depth, std::string& error) const {
    if (depth > CResScript2::kMaxDepth) {
      error = Orrin::Format("脚本文件的结点嵌套超过{0}层", CResScript2::kMaxDepth);
      return false;
    }
    object.SetObjectName(__GetNodeName(node));
    object.SetID(__GetNodeID(node));
    for (pugi::xml_attribute attribute : __GetAllAttribute(node)) {
      object.SetPropertyString(attribute.name(), attribute.value());  // refuses the reserved names
    }
    for (pugi::xml_node child : __GetAllChildren(node)) {
      if (!__Assign(child, *object.CreateChildObject(), depth + 1, error)) return false;
    }
    return true;
  }

  pugi::xml_node m_node;
};

/// Copies a plain-form element and its children into `object`; ids follow in document order.
class CRawXMLNodeAccessor {
 public:
  explicit CRawXMLNodeAccessor(pugi::xml_node node) : m_node(node) {}

  bool AssignToResObject(CResObject2& object, std::string& error) const { return __Assign(m_node, object, 1, error); }

 private:
  static bool __Assign(pugi::xml_node node, CResObject2& object, int depth, std::string& error) {
    if (depth > CResScript2::kMaxDepth) {
      error = Orrin::Format("脚本文件的结点嵌套超过{0}层", CResScript2::kMaxDepth);
      return false;
    }
    object.SetObjectName(node.name());
    for (pugi::xml_attribute attribute : node.attributes()) {
      object.SetPropertyString(attribute.name(), attribute.value());
    }
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (!__Assign(child, *object.CreateChildObject(), depth + 1, error)) return false;
    }
    return true;
  }

  pugi::xml_node m_node;
};

}  // namespace

XmlDocumentPtr CResScriptSerializer::LoadFromFile(const std::string& strFileName, IExternalFileSystem* pFileSystem,
                                                  bool& bEncrypt) {
  bEncrypt = false;
  if (!pFileSystem) {
    m_strLastError = "pFileSystem == null";
    return nullptr;
  }
  ByteArray file = pFileSystem->ReadAllBytes(strFileName);
  if (!file) {
    m_strLastError = pFileSystem->GetLastError();
    return nullptr;
  }
  CResScriptFileEncrypt decoder(m_dwKey);
  std::vector<std::uint8_t> plain;
  if (!decoder.Decrypt(bEncrypt, plain, *file)) {
    m_strLastError = Orrin::Format("解密文件时发生错误.   file:{0}", strFileName);
    return nullptr;
  }
  const std::vector<std::uint8_t>& text = bEncrypt ? plain : *file;

  XmlDocumentPtr document(new XmlDocument);
  pugi::xml_parse_result result;
  if (IsWideText(text)) {
    result = document->document.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
  } else {
    // The parser takes UTF-8 as it comes and knows no GBK, so both are decoded first; a malformed byte becomes
    // U+FFFD either way.
    const EN_STRING_ENCODING encoding =
        IsGbkName(DeclaredEncoding(text)) ? enStringEncoding_gbk : enStringEncoding_utf8;
    std::unique_ptr<TextDecoder> textDecoder = MakeTextDecoder(encoding);
    std::string utf8;
    if (!textDecoder || !textDecoder->Decode(text.data(), text.size(), utf8)) {
      m_strLastError = "字符编码转换错误";
      return nullptr;
    }
    result = document->document.load_buffer(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8);
  }
  if (!result) {
    m_strLastError = result.description();
    return nullptr;
  }
  return document;
}

ENCODE_MODE CResScriptSerializer::GetXmlEncoding(const XmlDocument& document) {
  pugi::xml_node first = document.document.first_child();
  if (first.type() != pugi::node_declaration) return enUtf8;
  pugi::xml_attribute encoding = first.attribute("encoding");
  return encoding && EqualsIgnoringCase(encoding.value(), "utf-8") ? enUtf8 : enAnsi;
}

bool CResScript2::LoadResScript(const std::string& strFileName, Ref<IExternalFileSystem> pFileSystem) {
  if (!pFileSystem) pFileSystem = New<CDefaultFileSystem>();
  CResScriptSerializer serializer(m_dwKey);
  XmlDocumentPtr document = serializer.LoadFromFile(strFileName, pFileSystem.Get(), m_bEncrypt);
  if (!document) {
    m_strLastError = serializer.GetLastError();
    return false;
  }
  m_enFileEncode = CResScriptSerializer::GetXmlEncoding(*document);
  m_pRootObject->ClearAllChildren();
  m_pRootObject->ClearAllPropertys();

  pugi::xml_node element = document->document.document_element();
  CXMLNodeAccessor accessor(element);
  if (accessor.IsResScriptXML()) {
    pugi::xml_node first;
    if (!accessor.GetFirstChild(first)) {
      m_strLastError = "RootElement 结点为null, 脚本文件已经损坏. 如果不是手工编辑文件, 请联系开发人员.";
      return false;
    }
    if (!CXMLNodeAccessor(first).AssignToResObject(*m_pRootObject, m_strLastError)) return false;
    // The ids handed out during the copy were temporary; the file's own ids replace them here.
    m_dwMaxNodeID = accessor.GetMaxNodeID();
    return __RegisterAllNodes();
  }
  return CRawXMLNodeAccessor(element).AssignToResObject(*m_pRootObject, m_strLastError);
}

}  // namespace basetools
