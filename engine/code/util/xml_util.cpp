#include "util/xml_util.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/debug.h"
#include "file/file.h"

// ---------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------

bool xmlLoadFile(TiXmlDocument* doc, const char* filename, TiXmlEncoding encoding, int maxLength) {
  if (!doc) return false;
  // The name may be the document's own value, which SetValue replaces.
  std::string name = filename ? filename : "";
  doc->SetValue(name);
  fileHandle* handle = name.empty() ? nullptr : fileLoad(name.c_str(), maxLength);
  if (!handle) {
    doc->SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  }
  xmlLoadFromMemory(doc, fileGetData(handle), fileGetDataSize(handle), encoding);
  fileClose(handle);
  return true;
}

bool xmlLoadFile(TiXmlDocument* doc, TiXmlEncoding encoding) {
  if (!doc) return false;
  return xmlLoadFile(doc, doc->Value(), encoding);
}

// ---------------------------------------------------------------------------
// Nesting
// ---------------------------------------------------------------------------

// TinyXML reads an element, and everything inside it, in a call of its own, so
// its parser goes one call deeper on the thread's stack for each level of
// nesting: some tens of thousands of levels, a few kilobytes packed in a save,
// overflow the stack. So the nesting is measured before the parser sees the
// text, by walking it as the parser does: the parser's own readers take every
// piece that holds no element (text, a comment, a CDATA section, a declaration
// or anything else in angle brackets, an attribute with its value), so a '<' or
// '>' inside one is passed over exactly as the parser passes over it, and only
// what the parser reads by descending, the elements, is followed here in a loop.
// Where the parser stops at an error it goes no deeper, and neither does the
// walk; the one error it does not look for (an attribute given twice) only
// lets it count on where the parser would have stopped. (It derives from
// TinyXML's base only to reach those readers; it is never made.)
class xmlNestingWalk : private TiXmlBase {
 public:
  // The deepest element nesting the parser would reach in the text, counting
  // no further than one past `bound`.
  static int deepest(const char* p, TiXmlEncoding encoding, int bound);

 private:
  enum { PIECE_NONE, PIECE_DECLARATION, PIECE_COMMENT, PIECE_CDATA, PIECE_UNKNOWN, PIECE_ELEMENT };
  static int identify(const char* p, TiXmlEncoding encoding);
  static const char* startTag(const char* p, TiXmlEncoding encoding, TiXmlAttribute* attribute, std::string* name,
                              bool* opened);
};

// What the parser takes the piece at p for (TiXmlNode::Identify).
int xmlNestingWalk::identify(const char* p, TiXmlEncoding encoding) {
  p = SkipWhiteSpace(p, encoding);
  if (!p || *p != '<') return PIECE_NONE;
  if (StringEqual(p, "<?xml", true, encoding)) return PIECE_DECLARATION;
  if (StringEqual(p, "<!--", false, encoding)) return PIECE_COMMENT;
  if (StringEqual(p, "<![CDATA[", false, encoding)) return PIECE_CDATA;
  if (StringEqual(p, "<!", false, encoding)) return PIECE_UNKNOWN;
  if (IsAlpha((unsigned char)p[1], encoding) || p[1] == '_') return PIECE_ELEMENT;
  return PIECE_UNKNOWN;
}

// An element's start tag, as TiXmlElement::Parse reads it up to its content:
// past the tag, with *opened when content and an end tag follow (not "/>");
// null where the parser stops.
const char* xmlNestingWalk::startTag(const char* p, TiXmlEncoding encoding, TiXmlAttribute* attribute,
                                     std::string* name, bool* opened) {
  p = SkipWhiteSpace(p, encoding);
  if (!p || *p != '<') return nullptr;
  p = ReadName(SkipWhiteSpace(p + 1, encoding), name, encoding);
  while (p && *p) {
    p = SkipWhiteSpace(p, encoding);
    if (!p || !*p) return nullptr;
    if (*p == '/') {
      *opened = false;
      return p[1] == '>' ? p + 2 : nullptr;
    }
    if (*p == '>') {
      *opened = true;
      return p + 1;
    }
    p = attribute->Parse(p, nullptr, encoding);
  }
  return nullptr;
}

int xmlNestingWalk::deepest(const char* p, TiXmlEncoding encoding, int bound) {
  if (!p || !*p) return 0;
  const unsigned char* u = (const unsigned char*)p;
  if (encoding == TIXML_ENCODING_UNKNOWN && u[0] == 0xefu && u[1] == 0xbbu && u[2] == 0xbfu) {
    encoding = TIXML_ENCODING_UTF8;
  }
  TiXmlDeclaration declaration;
  TiXmlComment comment;
  TiXmlText text("");
  TiXmlUnknown unknown;
  TiXmlAttribute attribute;
  std::vector<std::string> endTags;  // "</name" of each element whose content is being read
  std::string name;
  int deepest = 0;
  const char* withSpace = p;
  p = SkipWhiteSpace(p, encoding);
  // The document's nodes, and inside an element its content (TiXmlElement::ReadValue).
  while (p && *p) {
    const bool inElement = !endTags.empty();
    if (inElement && *p != '<') {
      text.SetCDATA(false);
      p = text.Parse(IsWhiteSpaceCondensed() ? p : withSpace, nullptr, encoding);
    } else if (inElement && StringEqual(p, "</", false, encoding)) {
      if (!StringEqual(p, endTags.back().c_str(), false, encoding)) break;
      p = SkipWhiteSpace(p + endTags.back().size(), encoding);
      if (!p || *p != '>') break;
      p++;
      endTags.pop_back();
    } else {
      const int piece = identify(p, encoding);
      if (piece == PIECE_NONE) break;
      if (piece == PIECE_ELEMENT) {
        if ((int)endTags.size() >= deepest) deepest = (int)endTags.size() + 1;
        if (deepest > bound) break;
        bool opened = false;
        p = startTag(p, encoding, &attribute, &name, &opened);
        if (p && opened) endTags.push_back("</" + name);
      } else if (piece == PIECE_DECLARATION) {
        p = declaration.Parse(p, nullptr, encoding);
        // A declaration at the top decides how the rest is read (TiXmlDocument::Parse).
        if (!inElement && encoding == TIXML_ENCODING_UNKNOWN) {
          const char* declared = declaration.Encoding();
          encoding = !*declared || StringEqual(declared, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                             StringEqual(declared, "UTF8", true, TIXML_ENCODING_UNKNOWN)
                         ? TIXML_ENCODING_UTF8
                         : TIXML_ENCODING_LEGACY;
        }
      } else if (piece == PIECE_COMMENT) {
        p = comment.Parse(p, nullptr, encoding);
      } else if (piece == PIECE_CDATA) {
        text.SetCDATA(true);
        p = text.Parse(p, nullptr, encoding);
      } else {
        p = unknown.Parse(p, nullptr, encoding);
      }
    }
    withSpace = p;
    p = SkipWhiteSpace(p, encoding);
  }
  return deepest;
}

static_assert(XML_MAX_DEPTH == 64, "the refusal's text names the bound");
static const char XML_TOO_DEEP[] = "elements nested more than 64 levels deep";

int xmlNestingDepth(const char* text, TiXmlEncoding encoding, int bound) {
  return xmlNestingWalk::deepest(text, encoding, bound);
}

const char* xmlErrorDesc(const TiXmlDocument* doc) {
  if (!doc) return "";
  if (doc->ErrorId() == TiXmlBase::TIXML_ERROR) return XML_TOO_DEEP;
  return doc->ErrorDesc();
}

std::string xmlErrorText(const TiXmlDocument* doc) {
  std::string text = xmlErrorDesc(doc);
  if (doc && doc->ErrorRow() > 0) {
    text += " at line " + std::to_string(doc->ErrorRow()) + ", column " + std::to_string(doc->ErrorCol());
  }
  return text;
}

// Every parse goes through here, on a terminated text.
static void xmlParseTerminated(TiXmlDocument* doc, const char* text, TiXmlEncoding encoding) {
  if (xmlNestingDepth(text, encoding, XML_MAX_DEPTH) > XML_MAX_DEPTH) {
    engineLog("XML text not parsed: %s\n", XML_TOO_DEEP);
    doc->ClearError();
    doc->SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, encoding);
    return;
  }
  doc->Parse(text, nullptr, encoding);
}

// TinyXML takes a UTF-8 lead byte as a whole character and steps over the bytes
// it announces without looking at them: a lead byte within the last three bytes
// whose character runs into the end steps past the terminating zero. The text
// ends before such a character instead; it never has a meaning there (whatever
// follows the root element is ignored, and a text cut inside an element does not
// parse either way).
static size_t xmlSafeTextLength(const char* text, size_t length, TiXmlEncoding encoding) {
  if (encoding == TIXML_ENCODING_LEGACY) return length;
  for (;;) {
    size_t cut = length;
    for (size_t i = length > 3 ? length - 3 : 0; i < length && cut == length; i++) {
      if (i + (size_t)TiXmlBase::utf8ByteTable[(unsigned char)text[i]] > length) cut = i;
    }
    if (cut == length) return length;
    length = cut;
  }
}

void xmlParseText(TiXmlDocument* doc, const char* text, TiXmlEncoding encoding) {
  if (!doc) return;
  if (!text) text = "";
  size_t length = strlen(text);
  size_t safe = xmlSafeTextLength(text, length, encoding);
  if (safe == length) {
    xmlParseTerminated(doc, text, encoding);
  } else {
    std::string copy(text, safe);
    xmlParseTerminated(doc, copy.c_str(), encoding);
  }
}

bool xmlLoadFromMemory(TiXmlDocument* doc, char* buffer, int length, TiXmlEncoding encoding) {
  if (!doc) return false;
  doc->Clear();
  doc->ClearError();
  if (!buffer || length < 1) {
    doc->SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  }

  // Fold in place: the write position never passes the read position, so no
  // byte is read after it was overwritten.
  char* end = buffer + length;
  char* p = buffer;
  char* q = buffer;
  while (p < end && *p) {
    if (*p == '\r') {
      *q++ = '\n';
      p++;
      if (p < end && *p == '\n') p++;
    } else {
      *q++ = *p++;
    }
  }
  q = buffer + xmlSafeTextLength(buffer, (size_t)(q - buffer), encoding);

  if (q < end) {
    *q = 0;
    xmlParseTerminated(doc, buffer, encoding);
  } else {
    // No terminator within the given length and no folded byte to make room for
    // one: parse a terminated copy instead of writing past the buffer.
    std::string copy(buffer, (size_t)(q - buffer));
    xmlParseTerminated(doc, copy.c_str(), encoding);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Attribute values
// ---------------------------------------------------------------------------

int xmlQueryBoolValue(const TiXmlAttribute* attribute, bool* value) {
  if (!attribute) return TIXML_NO_ATTRIBUTE;
  const char* text = attribute->Value();
  bool result = strstr(text, "true") != nullptr || strstr(text, "TRUE") != nullptr;
  if (value) *value = result;
  return TIXML_SUCCESS;
}

int xmlQueryFloatValue(const TiXmlAttribute* attribute, float* value) {
  if (!attribute) return TIXML_NO_ATTRIBUTE;
  float scanned;
  if (sscanf(attribute->Value(), "%f", &scanned) != 1) return TIXML_WRONG_TYPE;
  if (value) *value = scanned;
  return TIXML_SUCCESS;
}

void xmlSetBoolValue(TiXmlAttribute* attribute, bool value) {
  if (attribute) attribute->SetValue(value ? "true" : "false");
}

void xmlSetFloatValue(TiXmlAttribute* attribute, float value) {
  if (!attribute) return;
  char text[64];
  snprintf(text, sizeof(text), "%f", (double)value);
  attribute->SetValue(text);
}

// ---------------------------------------------------------------------------
// Element attributes
// ---------------------------------------------------------------------------

static TiXmlAttribute* xmlFindAttribute(const TiXmlElement* element, const char* name) {
  if (!element || !name) return nullptr;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
    if (strcmp(a->Name(), name) == 0) return const_cast<TiXmlAttribute*>(a);
  return nullptr;
}

static TiXmlAttribute* xmlFindOrCreateAttribute(TiXmlElement* element, const char* name) {
  TiXmlAttribute* attribute = xmlFindAttribute(element, name);
  if (attribute || !element || !name) return attribute;
  element->SetAttribute(name, "");
  return xmlFindAttribute(element, name);
}

int xmlQueryBoolAttribute(const TiXmlElement* element, const char* name, bool* value) {
  const TiXmlAttribute* attribute = xmlFindAttribute(element, name);
  if (!attribute) return TIXML_NO_ATTRIBUTE;
  return xmlQueryBoolValue(attribute, value);
}

int xmlQueryFloatAttribute(const TiXmlElement* element, const char* name, float* value) {
  const TiXmlAttribute* attribute = xmlFindAttribute(element, name);
  if (!attribute) return TIXML_NO_ATTRIBUTE;
  return xmlQueryFloatValue(attribute, value);
}

void xmlSetBoolAttribute(TiXmlElement* element, const char* name, bool value) {
  xmlSetBoolValue(xmlFindOrCreateAttribute(element, name), value);
}

void xmlSetFloatAttribute(TiXmlElement* element, const char* name, float value) {
  xmlSetFloatValue(xmlFindOrCreateAttribute(element, name), value);
}

bool xmlGetBoolAttribute(const TiXmlElement* element, const char* name, bool defaultValue) {
  bool value = defaultValue;
  xmlQueryBoolAttribute(element, name, &value);
  return value;
}

int xmlGetIntAttribute(const TiXmlElement* element, const char* name, int defaultValue) {
  if (!element || !name) return defaultValue;
  int value = defaultValue;
  if (element->QueryIntAttribute(name, &value) != TIXML_SUCCESS) return defaultValue;
  return value;
}
