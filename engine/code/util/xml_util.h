// Additions to TinyXML: documents loaded through the engine's file layer (so XML
// is found in the data archive as well as on disk), parsing from memory with line
// ends folded, and the bool and float attribute forms every XML file here uses.
// Use these rather than TinyXML's own LoadFile / QueryBoolAttribute, which read
// only from disk and accept different bool texts.
#pragma once

#include <tinyxml.h>

#include <string>

#include "file/file.h"

// Our files nest a handful of levels. TinyXML's parser descends once for each
// level on the thread's stack, so a text nested deeper than this is never
// handed to it: the document gets TinyXML's generic error (TIXML_ERROR, which
// its parser never gives), the log a line, and xmlErrorDesc says why.
#define XML_MAX_DEPTH 64

// Loads the named file through fileLoad (a loose file of more than maxLength
// bytes is not read) and parses it. The document's value becomes the file
// name. False, with TinyXML's "Failed to open file" error, when the file is
// missing, empty or too large (fileGetLastError says which); true otherwise,
// even when the text does not parse: check doc->Error() or the elements you need.
bool xmlLoadFile(TiXmlDocument* doc, const char* filename, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING,
                 int maxLength = FILE_MAX_LOOSE_LENGTH);
// The same for the file named by the document's current value.
bool xmlLoadFile(TiXmlDocument* doc, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
// Folds CR LF and CR to LF in place (up to the first zero byte) and parses the
// result; a UTF-8 character cut off by the end of the text is left out (TinyXML
// would read past the terminating zero for it). False with "Error document empty." for a length below 1; true otherwise,
// whether or not the text parsed.
bool xmlLoadFromMemory(TiXmlDocument* doc, char* buffer, int length,
                       TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
// TiXmlDocument::Parse of a terminated text, with a UTF-8 character cut off by
// the end of the text left out as above. Parse XML only through this or the two
// loaders: TinyXML's own Parse reads past the end of such a text, and takes
// any nesting (see XML_MAX_DEPTH).
void xmlParseText(TiXmlDocument* doc, const char* text, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// The deepest element nesting TinyXML's parser would reach in a terminated
// text (counting stops once past `bound`): the parser's own readers step over
// text, comments, CDATA, declarations and attribute values, so what looks like
// a tag inside one of them is not counted, and where the parser would stop at
// an error nothing after it is.
int xmlNestingDepth(const char* text, TiXmlEncoding encoding, int bound);
// The document's error: TinyXML's description, or for a text refused for its
// nesting "elements nested more than 64 levels deep".
const char* xmlErrorDesc(const TiXmlDocument* doc);
// The same with where TinyXML found it, when it says: "... at line 3, column 7".
std::string xmlErrorText(const TiXmlDocument* doc);

// True when the text contains "true" or "TRUE" anywhere; never a wrong type.
int xmlQueryBoolValue(const TiXmlAttribute* attribute, bool* value);
// Scans with "%f"; TIXML_WRONG_TYPE when nothing scans (the float is then unchanged).
int xmlQueryFloatValue(const TiXmlAttribute* attribute, float* value);
void xmlSetBoolValue(TiXmlAttribute* attribute, bool value);
// Writes "%f" (six decimals).
void xmlSetFloatValue(TiXmlAttribute* attribute, float value);

// TIXML_NO_ATTRIBUTE (value unchanged) when missing, else as the value forms above.
int xmlQueryBoolAttribute(const TiXmlElement* element, const char* name, bool* value);
int xmlQueryFloatAttribute(const TiXmlElement* element, const char* name, float* value);
// Find or create the attribute, then write "true"/"false" or "%f".
void xmlSetBoolAttribute(TiXmlElement* element, const char* name, bool value);
void xmlSetFloatAttribute(TiXmlElement* element, const char* name, float value);

// An attribute's value, or the default when it is missing or does not scan.
bool xmlGetBoolAttribute(const TiXmlElement* element, const char* name, bool defaultValue = false);
int xmlGetIntAttribute(const TiXmlElement* element, const char* name, int defaultValue = 0);
