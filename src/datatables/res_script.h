#pragma once
// Resource scripts: XML files, optionally behind a 29-byte head and a scrambled body, read into a tree of objects
// with names, ids, text properties and ordered children.
//
// Two XML forms exist. The object form, marked on its root element by magic="xd107", states each object's id and
// name in the reserved attributes "_r_nid_" and "_r_nname_" and the largest id in "maxobjid"; its element names play
// no part. Any other XML is the plain form: element names become object names and ids are handed out in document
// order, a child's whole subtree before its next sibling.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datatables/interfaces.h"

namespace basetools {

class CResScript2;

/// The reserved attribute names, never stored as properties.
class CReserveKey {
 public:
  static bool IsReserveKey(const std::string& strKey);
  static const char* const kObjectID;    // "_r_nid_"
  static const char* const kObjectName;  // "_r_nname_"
};

/// One object of a resource script.
class CResObject2 final : public IResObject2 {
 public:
  std::string GetObjectName() override { return m_strObjName; }
  std::uint32_t GetID() override { return m_iID; }
  std::int32_t GetSubObjectCount() override { return static_cast<std::int32_t>(m_lsChildren.size()); }
  Ref<IResObject2> GetSubObjectByName(const std::string& strObjectName) override;
  Ref<IResObject2> GetSubObjectByIndex(std::int32_t dwIndex) override;
  std::string GetPropertyString(const std::string& strPropertyName, const std::string& strDefaultVal) override;
  std::int32_t GetPropertyInt(const std::string& strPropertyName, std::int32_t iDefaultValue) override;

  void SetObjectName(const std::string& strName) { m_strObjName = strName; }
  /// A new last child with the script's next id, registered with the script.
  Ref<CResObject2> CreateChildObject();
  /// False for a reserved name; otherwise stores or replaces the property.
  bool SetPropertyString(const std::string& strPropertyName, const std::string& strValue);
  void ClearAllPropertys() { m_mapProperty.clear(); }
  /// Empties the list only: the children stay registered with the script.
  void ClearAllChildren() { m_lsChildren.clear(); }

  void SetScript(CResScript2* pScript) { m_oScript = Weak<CResScript2>(pScript); }
  void SetParentObj(CResObject2* pParent) { m_oParentObj = Weak<CResObject2>(pParent); }
  void SetID(std::uint32_t dwID) { m_iID = dwID; }

  const std::vector<Ref<CResObject2>>& Children() const { return m_lsChildren; }

 private:
  std::string m_strObjName;
  std::uint32_t m_iID = 0;
  Weak<CResObject2> m_oParentObj;
  Weak<CResScript2> m_oScript;
  std::vector<Ref<CResObject2>> m_lsChildren;
  std::map<std::string, std::string> m_mapProperty;
};

/// The head of a scrambled resource script, little-endian at the start of the file.
struct TResScriptEncryptHead {
  static constexpr std::uint32_t kMagic = 0xC9B2F1BA;
  static constexpr std::uint32_t kVersion = 1;

  std::uint32_t dwMagic = kMagic;
  std::uint32_t dwVer = kVersion;
  std::int8_t cCharSize = 1;
  std::int32_t arrRevert0 = 0;  // four reserved words, not checked
  std::int32_t arrRevert1 = 0;
  std::int32_t arrRevert2 = 0;
  std::int32_t arrRevert3 = 0;
  std::uint32_t dwDecryptDataLen = 0;  // bytes of plain XML text

  static constexpr std::size_t GetSizeof() { return 29; }
  /// Reads the fields from the first 29 bytes (`bLoad`) or writes them there; false when there are fewer.
  bool Serialize(bool bLoad, std::vector<std::uint8_t>& arrBytes);
};

/// Undoes the scrambling of a resource script's body.
class CResScriptFileEncrypt {
 public:
  explicit CResScriptFileEncrypt(std::uint32_t dwKey) : m_dwKey(dwKey) {}

  /// A file without the head is plain: true with `bEncrypt` false and `arrPlain` left empty. A scrambled file
  /// gives its plain text in `arrPlain`; a damaged one gives false.
  bool Decrypt(bool& bEncrypt, std::vector<std::uint8_t>& arrPlain, const std::vector<std::uint8_t>& arrFile);
  std::string GetLastError() const { return m_strLastError; }

 private:
  std::uint32_t m_dwKey;
  std::string m_strLastError;
};

/// A parsed XML document; its parser stays behind this name.
struct XmlDocument;
struct XmlDocumentDeleter {
  void operator()(XmlDocument* document) const;
};
using XmlDocumentPtr = std::unique_ptr<XmlDocument, XmlDocumentDeleter>;

/// Reads a resource script's file, unscrambles it and parses the XML.
class CResScriptSerializer {
 public:
  explicit CResScriptSerializer(std::uint32_t dwKey) : m_dwKey(dwKey) {}

  /// The document, or null with the last error set.
  XmlDocumentPtr LoadFromFile(const std::string& strFileName, IExternalFileSystem* pFileSystem, bool& bEncrypt);
  /// `enAnsi` when the document starts with a declaration whose encoding is not "utf-8" (or has none).
  static ENCODE_MODE GetXmlEncoding(const XmlDocument& document);
  std::string GetLastError() const { return m_strLastError; }

 private:
  std::uint32_t m_dwKey;
  std::string m_strLastError;
};

/// A resource script and its tree of objects.
class CResScript2 final : public IResScript2 {
 public:
  /// The deepest tree a file may describe; deeper files fail to load rather than exhaust the stack.
  static constexpr int kMaxDepth = 256;

  /// An empty script whose root, "root", has the id `dwStartID`. `dwKey` unscrambles scrambled files.
  explicit CResScript2(std::uint32_t dwStartID, std::uint32_t dwKey = 0);

  bool LoadResScript(const std::string& strFileName, Ref<IExternalFileSystem> pFileSystem) override;
  Ref<IResObject2> GetResObjectRoot() override { return m_pRootObject; }
  std::string GetLastError() override { return m_strLastError; }

  /// Increases the largest id by one and returns it.
  std::uint32_t AllocNodeID() { return ++m_dwMaxNodeID; }
  /// Enters the object under its id; false when the id is taken.
  bool RegisterNode(std::uint32_t dwID, const Ref<CResObject2>& pObject);

  ENCODE_MODE GetFileEncode() const { return m_enFileEncode; }
  bool IsEncrypt() const { return m_bEncrypt; }
  std::uint32_t GetMaxNodeID() const { return m_dwMaxNodeID; }

 private:
  /// Empties the dictionary and enters the whole tree below the root, checking every id against the largest.
  bool __RegisterAllNodes();
  bool __RegisterNode(const Ref<CResObject2>& pObject, int iDepth);

  std::uint32_t m_dwMaxNodeID;
  std::unordered_map<std::uint32_t, Ref<CResObject2>> m_mapAllObjects;
  std::string m_strLastError;
  ENCODE_MODE m_enFileEncode = enAnsi;
  bool m_bEncrypt = false;
  std::uint32_t m_dwKey;
  Ref<CResObject2> m_pRootObject;
};

}  // namespace basetools
