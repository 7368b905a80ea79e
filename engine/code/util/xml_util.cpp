#include "util/xml_util.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "file/file.h"

// ---------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------

bool xmlLoadFile(TiXmlDocument* doc, const char* filename, TiXmlEncoding encoding) {
  if (!doc) return false;
  // The name may be the document's own value, which SetValue replaces.
  std::string name = filename ? filename : "";
  doc->SetValue(name);
  fileHandle* handle = name.empty() ? nullptr : fileLoad(name.c_str());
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
    doc->Parse(text, nullptr, encoding);
  } else {
    std::string copy(text, safe);
    doc->Parse(copy.c_str(), nullptr, encoding);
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
    doc->Parse(buffer, nullptr, encoding);
  } else {
    // No terminator within the given length and no folded byte to make room for
    // one: parse a terminated copy instead of writing past the buffer.
    std::string copy(buffer, (size_t)(q - buffer));
    doc->Parse(copy.c_str(), nullptr, encoding);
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
