#include "util/serialise.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/debug.h"
#include "file/file.h"
#include "util/xml_util.h"

// Memory category of serialisation and storage areas.
#define SERIALISE_MEM_CATEGORY 3

serialiseBufferPool g_serialiseBufferPool;

// ---- tokens -------------------------------------------------------------------
// The unkeyed form and the array texts are read with scanf formats. Each token is
// first copied into a small window, because glibc's sscanf measures its whole input
// on every call and a long text would make reading quadratic. A token that does
// not scan consumes nothing, so a damaged text never moves the read position.

static bool serialiseIsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Copies the leading blanks' count and up to width characters after them.
static int serialiseTokenWindow(const char* text, int limit, char* window, int width) {
  int skip = 0;
  while (skip < limit && serialiseIsSpace(text[skip])) skip++;
  int n = 0;
  while (n < width && skip + n < limit && text[skip + n]) {
    window[n] = text[skip + n];
    n++;
  }
  window[n] = 0;
  return skip;
}

// Each returns the characters consumed, 0 when nothing scanned.
static int serialiseScanInt(const char* text, int limit, int* value) {
  char window[20];
  int skip = serialiseTokenWindow(text, limit, window, 16);
  int v = 0, used = 0;
  if (sscanf(window, "%16d%n", &v, &used) != 1 || used <= 0) return 0;
  *value = v;
  return skip + used;
}

static int serialiseScanFloat(const char* text, int limit, float* value) {
  char window[68];
  int skip = serialiseTokenWindow(text, limit, window, 64);
  float v = 0;
  int used = 0;
  if (sscanf(window, "%64f%n", &v, &used) != 1 || used <= 0) return 0;
  *value = v;
  return skip + used;
}

// "%f" of the largest double is about 320 characters.
static int serialiseScanDouble(const char* text, int limit, double* value) {
  char window[520];
  int skip = serialiseTokenWindow(text, limit, window, 512);
  double v = 0;
  int used = 0;
  if (sscanf(window, "%lf%n", &v, &used) != 1 || used <= 0) return 0;
  *value = v;
  return skip + used;
}

static int serialiseScan(const char* text, int limit, int* value) { return serialiseScanInt(text, limit, value); }
static int serialiseScan(const char* text, int limit, float* value) {
  return serialiseScanFloat(text, limit, value);
}
static int serialiseScan(const char* text, int limit, char* value) {
  int v = 0;
  int used = serialiseScanInt(text, limit, &v);
  if (used) *value = (char)v;
  return used;
}
static int serialiseScan(const char* text, int limit, unsigned char* value) {
  int v = 0;
  int used = serialiseScanInt(text, limit, &v);
  if (used) *value = (unsigned char)v;
  return used;
}

// Array value texts: ints and chars "%d ", floats "%.5f ". A save prints
// thousands of them, so they are printed without going through printf; the
// characters are the same (to_chars prints as printf does in the C locale).
static void serialiseAppendToken(std::string* text, int value) {
  char token[32];
  char* end = std::to_chars(token, token + sizeof(token) - 1, value).ptr;
  *end++ = ' ';
  text->append(token, (size_t)(end - token));
}
static void serialiseAppendToken(std::string* text, char value) { serialiseAppendToken(text, (int)value); }
static void serialiseAppendToken(std::string* text, unsigned char value) { serialiseAppendToken(text, (int)value); }
static void serialiseAppendToken(std::string* text, float value) {
  char token[64];
  std::to_chars_result printed = std::to_chars(token, token + sizeof(token) - 1, value, std::chars_format::fixed, 5);
  if (printed.ec != std::errc()) {
    snprintf(token, sizeof(token), "%.5f ", value);
    *text += token;
    return;
  }
  *printed.ptr++ = ' ';
  text->append(token, (size_t)(printed.ptr - token));
}

static const char* serialiseArrayAttribute(int*) { return "array_ints"; }
static const char* serialiseArrayAttribute(float*) { return "array_floats"; }
static const char* serialiseArrayAttribute(char*) { return "array_chars"; }
static const char* serialiseArrayAttribute(unsigned char*) { return "array_chars"; }

unsigned char serialiseChecksum(const char* bytes, int length) {
  unsigned int sum = 0;
  for (int i = 0; i < length; i++) sum += (unsigned char)bytes[i];
  return (unsigned char)(0u - sum);
}

// ---- life of a buffer ---------------------------------------------------------

serialiseBuffer::serialiseBuffer(int inFlags, int maxBufferLength)
    : action_(SERIALISE_ACTION_NONE),
      flags(0),
      currentDictElement_(nullptr),
      dataPos_(0),
      data(nullptr),
      maxBufferLength_(0),
      zeroIsHighest_(false),
      absentDepth_(0),
      saveFailed_(false),
      zeroFrom_(-1) {
  clear();
  flags = inFlags;
  maxBufferLength_ = std::max(0, maxBufferLength);
  // Zero-filled, since the compressed form stores the whole area: a save must not
  // carry whatever the heap held before.
  data = (char*)memAllocZeroed(SERIALISE_MEM_CATEGORY, maxBufferLength_ + 1, "serialiseBuffer");
  ENGINE_ASSERT_MSG(data, "serialise text area");
  zeroFrom_ = data ? 0 : -1;
}

serialiseBuffer::~serialiseBuffer() {
  clear();
  memFree(data);
}

void serialiseBuffer::clear() {
  action_ = SERIALISE_ACTION_NONE;
  flags = 0;
  document_.Clear();
  currentDictElement_ = nullptr;
  childStack_.clear();
  absentDepth_ = 0;
  dataPos_ = 0;
  if (data) data[0] = 0;
  zeroIsHighest_ = false;
  saveFailed_ = false;
}

serialiseBuffer* serialiseBufferPool::createBuffer(int inFlags, int maxBufferLength) {
  numBuffers++;
  return new serialiseBuffer(inFlags, maxBufferLength);
}

void serialiseBufferPool::freeBuffer(serialiseBuffer* buffer) {
  if (!buffer) return;
  delete buffer;
  numBuffers--;
}

// ---- actions ------------------------------------------------------------------

bool serialiseBuffer::begin(int action) {
  ENGINE_ASSERT(action_ == SERIALISE_ACTION_NONE);
  ENGINE_ASSERT(action == SERIALISE_ACTION_LOAD || action == SERIALISE_ACTION_SAVE);
  action_ = action;
  dataPos_ = 0;
  document_.Clear();
  currentDictElement_ = nullptr;
  childStack_.clear();
  absentDepth_ = 0;
  saveFailed_ = false;
  // Only what was written is cleared: touching every page of a large fresh
  // area costs far more than the save itself.
  if (action == SERIALISE_ACTION_SAVE) {
    memset(data, 0, zeroFrom_ >= 0 ? (size_t)zeroFrom_ : (size_t)maxBufferLength_ + 1);
  }
  zeroFrom_ = -1;

  if (action == SERIALISE_ACTION_LOAD && usingKeys()) {
    xmlParseText(&document_, data);
    if (document_.Error()) {
      // A damaged text is not half-read: the caller keeps its defaults.
      engineLog("Serialise - text does not parse: %s\n", xmlErrorText(&document_).c_str());
      document_.Clear();
      action_ = SERIALISE_ACTION_NONE;
      return false;
    }
  }
  if (!serialisePushChild(SERIALISE_ROOT_KEY)) {
    action_ = SERIALISE_ACTION_NONE;
    document_.Clear();
    return false;
  }
  return true;
}

bool serialiseBuffer::end() {
  if (action_ == SERIALISE_ACTION_NONE) {
    document_.Clear();
    currentDictElement_ = nullptr;
    return true;
  }
  // Pops the root, and anything a caller left open, so the next action starts clean.
  while (!childStack_.empty()) popOne();

  if (usingKeys()) {
    engineLog("SerialiseEnd: using keys\n");
    if (action_ == SERIALISE_ACTION_SAVE && !saveFailed_) {
      TiXmlPrinter printer;
      document_.Accept(&printer);
      size_t len = printer.Size();
      if (len > (size_t)maxBufferLength_) {
        engineLog("Serialise - text of %zu bytes does not fit the buffer of %d bytes\n", len, maxBufferLength_);
        saveFailed_ = true;
      } else {
        memcpy(data, printer.CStr(), len);
        data[len] = 0;
        dataPos_ = (int)len;
      }
    }
  }
  if (action_ == SERIALISE_ACTION_SAVE && !saveFailed_ && (flags & SERIALISE_FLAG_CHECKSUM)) {
    if (dataPos_ + 2 > maxBufferLength_) {
      engineLog("Serialise - no room for the checksum in the buffer of %d bytes\n", maxBufferLength_);
      saveFailed_ = true;
    } else {
      data[dataPos_] = (char)serialiseChecksum(data, dataPos_);
      data[dataPos_ + 1] = 0;
      dataPos_ += 2;
    }
  }
  bool ok = true;
  if (action_ == SERIALISE_ACTION_SAVE && saveFailed_) {
    // Nothing partial survives: saveToFile refuses an empty failed text, so the
    // copy stored earlier stays as it was.
    memset(data, 0, (size_t)maxBufferLength_ + 1);
    dataPos_ = 0;
    ok = false;
  }
  // A save writes its text from the start of the zeroed area and nothing past it.
  if (action_ == SERIALISE_ACTION_SAVE) zeroFrom_ = dataPos_;
  action_ = SERIALISE_ACTION_NONE;
  document_.Clear();
  currentDictElement_ = nullptr;
  return ok;
}

// ---- dictionaries -------------------------------------------------------------

bool serialiseBuffer::pushOne(const char* childKey) {
  if (action_ == SERIALISE_ACTION_NONE) return false;
  if (usingKeys()) {
    TiXmlNode* parent = currentDictElement_ ? (TiXmlNode*)currentDictElement_ : (TiXmlNode*)&document_;
    if (action_ == SERIALISE_ACTION_SAVE) {
      TiXmlNode* added = parent->LinkEndChild(new TiXmlElement(childKey));
      currentDictElement_ = added->ToElement();
    } else {
      // Inside a dictionary this buffer lacks, no child can exist either.
      if (absentDepth_ > 0) return false;
      TiXmlElement* child = parent->FirstChildElement(childKey);
      if (!child) return false;
      currentDictElement_ = child;
    }
  }
  childStack_.push_back(true);
  return true;
}

void serialiseBuffer::popOne() {
  ENGINE_ASSERT_MSG(!childStack_.empty(), "serialisePopChild without a push");
  bool present = childStack_.back();
  childStack_.pop_back();
  if (!present) {
    absentDepth_--;
    return;
  }
  if (!usingKeys()) return;
  ENGINE_ASSERT_MSG(currentDictElement_, "currentDictElement_");
  TiXmlElement* left = currentDictElement_;
  TiXmlNode* parent = left->Parent();
  currentDictElement_ = (parent && parent != &document_) ? parent->ToElement() : nullptr;
  // Removing what was read lets the next push of the same key find the next
  // element of that name.
  if (action_ == SERIALISE_ACTION_LOAD && parent) parent->RemoveChild(left);
}

bool serialiseBuffer::serialisePushChild(const char* childKey, serialiseBuffer* other) {
  ENGINE_ASSERT_MSG(childKey, "childKey");
  if (!other) return pushOne(childKey);
  bool local = pushOne(childKey);
  bool remote = other->pushOne(childKey);
  if (!local && !remote) return false;
  if (!local) {
    childStack_.push_back(false);
    absentDepth_++;
  }
  if (!remote) {
    other->childStack_.push_back(false);
    other->absentDepth_++;
  }
  return true;
}

void serialiseBuffer::serialisePopChild(serialiseBuffer* other) {
  popOne();
  if (other) other->popOne();
}

// ---- plain values -------------------------------------------------------------

// The dictionary value operations use; null when there is none (idle, or inside
// a child this buffer lacks).
TiXmlElement* serialiseBuffer::valueElement() const {
  if (action_ == SERIALISE_ACTION_NONE || absentDepth_ > 0) return nullptr;
  return currentDictElement_;
}

bool serialiseBuffer::unkeyedWrite(const char* token) {
  if (saveFailed_) return false;
  int room = maxBufferLength_ - dataPos_;
  int len = (int)strlen(token);
  if (len > room) {
    // A cut token would read back as a different number: the whole save fails.
    engineLog("Serialise - buffer of %d bytes full\n", maxBufferLength_);
    saveFailed_ = true;
    return false;
  }
  memcpy(data + dataPos_, token, (size_t)len);
  dataPos_ += len;
  data[dataPos_] = 0;
  return true;
}

bool serialiseBuffer::plain(int* var, const char* key) {
  if (usingKeys()) {
    ENGINE_ASSERT_MSG(key, "key");
    TiXmlElement* element = valueElement();
    if (!element) return false;
    if (isSaving()) {
      char text[16];
      *std::to_chars(text, text + sizeof(text) - 1, *var).ptr = 0;
      element->SetAttribute(key, text);
      return true;
    }
    const char* text = element->Attribute(key);
    if (!text) return false;
    int value = 0;
    if (sscanf(text, "%d", &value) != 1) return false;
    *var = value;
    return true;
  }
  if (isSaving()) {
    char token[32];
    snprintf(token, sizeof(token), "%d ", *var);
    return unkeyedWrite(token);
  }
  if (!isLoading() || dataPos_ >= maxBufferLength_) return false;
  dataPos_ += serialiseScanInt(data + dataPos_, maxBufferLength_ - dataPos_, var);
  return true;
}

bool serialiseBuffer::plain(char* var, const char* key) {
  int value = *var;
  if (!usingKeys() && isLoading()) {
    if (dataPos_ >= maxBufferLength_) return false;
    int used = serialiseScanInt(data + dataPos_, maxBufferLength_ - dataPos_, &value);
    dataPos_ += used;
    *var = used ? (char)value : 0;
    return true;
  }
  if (!plain(&value, key)) return false;
  if (isLoading()) *var = (char)value;
  return true;
}

bool serialiseBuffer::plain(unsigned char* var, const char* key) {
  int value = *var;
  if (!usingKeys() && isLoading()) {
    if (dataPos_ >= maxBufferLength_) return false;
    int used = serialiseScanInt(data + dataPos_, maxBufferLength_ - dataPos_, &value);
    dataPos_ += used;
    *var = used ? (unsigned char)value : 0;
    return true;
  }
  if (!plain(&value, key)) return false;
  if (isLoading()) *var = (unsigned char)value;
  return true;
}

bool serialiseBuffer::plain(float* var, const char* key) {
  if (usingKeys()) {
    ENGINE_ASSERT_MSG(key, "key");
    TiXmlElement* element = valueElement();
    if (!element) return false;
    if (isSaving()) {
      // As "%f" prints it, without the cost of printf.
      char text[64];
      std::to_chars_result printed = std::to_chars(text, text + sizeof(text) - 1, *var, std::chars_format::fixed, 6);
      if (printed.ec == std::errc()) {
        *printed.ptr = 0;
      } else {
        snprintf(text, sizeof(text), "%f", *var);
      }
      element->SetAttribute(key, text);
      return true;
    }
    const char* text = element->Attribute(key);
    float value = 0;
    if (!text || sscanf(text, "%f", &value) != 1) return false;
    *var = value;
    return true;
  }
  if (isSaving()) {
    char token[64];
    snprintf(token, sizeof(token), "%.5f ", *var);
    return unkeyedWrite(token);
  }
  if (!isLoading() || dataPos_ >= maxBufferLength_) return false;
  dataPos_ += serialiseScanFloat(data + dataPos_, maxBufferLength_ - dataPos_, var);
  return true;
}

bool serialiseBuffer::plain(double* var, const char* key) {
  if (usingKeys()) {
    ENGINE_ASSERT_MSG(key, "key");
    TiXmlElement* element = valueElement();
    if (!element) return false;
    if (isSaving()) {
      char text[64];
      snprintf(text, sizeof(text), "%g", *var);
      element->SetAttribute(key, text);
      return true;
    }
    const char* text = element->Attribute(key);
    double value = 0;
    if (!text || sscanf(text, "%lf", &value) != 1) return false;
    *var = value;
    return true;
  }
  if (isSaving()) {
    char token[400];
    snprintf(token, sizeof(token), "%f ", *var);
    return unkeyedWrite(token);
  }
  if (!isLoading() || dataPos_ >= maxBufferLength_) return false;
  dataPos_ += serialiseScanDouble(data + dataPos_, maxBufferLength_ - dataPos_, var);
  return true;
}

bool serialiseBuffer::plain(std::string* var, const char* key) {
  ENGINE_ASSERT_MSG(usingKeys(), "usingKeys()");
  ENGINE_ASSERT_MSG(key, "key");
  TiXmlElement* element = valueElement();
  if (!element) return false;
  if (isSaving()) {
    element->SetAttribute(key, var->c_str());
    return true;
  }
  const char* text = element->Attribute(key);
  if (!text) return false;
  *var = text;
  return true;
}

// ---- merged values ------------------------------------------------------------

// Ints follow the zero rule: while it is on, 0 ranks above every positive value.
template <typename T>
bool serialiseBuffer::lessThan(T a, T b) const {
  if constexpr (std::is_same_v<T, int>) {
    if (zeroIsHighest_) {
      if (a == 0 && b > 0) return false;
      if (b == 0 && a > 0) return true;
    }
  }
  return a < b;
}

template <typename T>
bool serialiseBuffer::scalar(T* var, const char* key, serialiseBuffer* other, int mergeType, int* mergeResult) {
  if (!other || mergeType == SERIALISE_MERGE_NONE) return plain(var, key);

  T local = *var, remote = *var;
  bool hasLocal = plain(&local, key);
  bool hasRemote = other->plain(&remote, key);
  if (!hasLocal && !hasRemote) return false;

  T chosen = local;
  int result = SERIALISE_MERGED_LOCAL;
  if (!hasLocal) {
    chosen = remote;
    result = SERIALISE_MERGED_OTHER;
  } else if (hasRemote) {
    if constexpr (std::is_same_v<T, std::string>) {
      if (mergeType == SERIALISE_MERGE_OTHER) {
        chosen = remote;
        result = SERIALISE_MERGED_OTHER;
      }
    } else {
      bool takeOther = false;
      switch (mergeType) {
        case SERIALISE_MERGE_LOWER: takeOther = lessThan(remote, local); break;
        case SERIALISE_MERGE_HIGHER: takeOther = lessThan(local, remote); break;
        case SERIALISE_MERGE_LOCAL: takeOther = false; break;
        case SERIALISE_MERGE_OR:
          if constexpr (std::is_integral_v<T>) {
            chosen = (T)(local | remote);
            takeOther = false;
            if (chosen != local) result = SERIALISE_MERGED_OTHER;
            break;
          }
          takeOther = true;
          break;
        default: takeOther = true; break;
      }
      if (takeOther) {
        chosen = remote;
        result = SERIALISE_MERGED_OTHER;
      }
    }
  }
  *var = chosen;
  if (mergeResult) *mergeResult |= result;
  return true;
}

bool serialiseBuffer::serialiseInt(int* var, const char* key, serialiseBuffer* other, int mergeType,
                                   int* mergeResult) {
  return scalar(var, key, other, mergeType, mergeResult);
}

bool serialiseBuffer::serialiseBool(bool* var, const char* key, serialiseBuffer* other, int mergeType,
                                    int* mergeResult) {
  int value = *var ? 1 : 0;
  if (!scalar(&value, key, other, mergeType, mergeResult)) return false;
  *var = value != 0;
  return true;
}

bool serialiseBuffer::serialiseChar(char* var, const char* key, serialiseBuffer* other, int mergeType,
                                    int* mergeResult) {
  return scalar(var, key, other, mergeType, mergeResult);
}

bool serialiseBuffer::serialiseUnsignedChar(unsigned char* var, const char* key, serialiseBuffer* other,
                                            int mergeType, int* mergeResult) {
  return scalar(var, key, other, mergeType, mergeResult);
}

bool serialiseBuffer::serialiseFloat(float* var, const char* key, serialiseBuffer* other, int mergeType,
                                     int* mergeResult) {
  return scalar(var, key, other, mergeType, mergeResult);
}

bool serialiseBuffer::serialiseDouble(double* var, const char* key, serialiseBuffer* other, int mergeType,
                                      int* mergeResult) {
  return scalar(var, key, other, mergeType, mergeResult);
}

bool serialiseBuffer::serialiseString(std::string* var, const char* key, serialiseBuffer* other, int mergeType,
                                      int* mergeResult) {
  return scalar(var, key, other, mergeType, mergeResult);
}

// ---- arrays -------------------------------------------------------------------

enum { SERIALISE_ARRAY_MISSING = 0, SERIALISE_ARRAY_READ = 1, SERIALISE_ARRAY_SHORT = 2 };

// Save, or plain load. A load answers whether the array was missing, read whole, or
// found with fewer values than its count (then *num is the number actually read,
// so no caller ever trusts entries that were not in the text).
template <typename T>
int serialiseBuffer::arrayPlain(int* num, T* varArray, int maxSize, const char* key) {
  ENGINE_ASSERT_MSG(num && varArray && maxSize >= 0, "num<=maxSize && varArray");
  if (isSaving()) ENGINE_ASSERT_MSG(*num >= 0 && *num <= maxSize, "num<=maxSize && varArray");
  if (action_ == SERIALISE_ACTION_NONE) return SERIALISE_ARRAY_MISSING;

  if (usingKeys()) {
    ENGINE_ASSERT_MSG(key, "key");
    if (!serialisePushChild(key)) return SERIALISE_ARRAY_MISSING;
    if (isSaving()) {
      TiXmlElement* element = currentDictElement_;
      element->SetAttribute("array_size", *num);
      std::string text;
      text.reserve((size_t)*num * 4);
      for (int i = 0; i < *num; i++) serialiseAppendToken(&text, varArray[i]);
      element->SetAttribute(serialiseArrayAttribute(varArray), text.c_str());
      serialisePopChild();
      return SERIALISE_ARRAY_READ;
    }
    int count = 0;
    int status = SERIALISE_ARRAY_MISSING;
    if (plain(&count, "array_size")) {
      if (count < 0 || count > maxSize) {
        engineLog("Serialise - array %s holds %d values, more than its %d\n", key, count, maxSize);
      } else {
        const char* text = currentDictElement_->Attribute(serialiseArrayAttribute(varArray));
        int pos = 0, limit = text ? (int)strlen(text) : 0, read = 0;
        while (read < count && text) {
          int used = serialiseScan(text + pos, limit - pos, &varArray[read]);
          if (!used) break;
          pos += used;
          read++;
        }
        *num = read;
        status = read == count ? SERIALISE_ARRAY_READ : SERIALISE_ARRAY_SHORT;
      }
    }
    serialisePopChild();
    return status;
  }

  if (isSaving()) {
    bool ok = plain(num, key);
    for (int i = 0; ok && i < *num; i++) ok = scalar(&varArray[i], key, nullptr, 0, nullptr);
    return ok ? SERIALISE_ARRAY_READ : SERIALISE_ARRAY_MISSING;
  }
  if (dataPos_ >= maxBufferLength_) return SERIALISE_ARRAY_MISSING;
  int count = -1;
  int used = serialiseScanInt(data + dataPos_, maxBufferLength_ - dataPos_, &count);
  if (!used || count < 0 || count > maxSize) {
    // Every later token would be read into the wrong variable: stop reading here.
    engineLog("Serialise - array count out of range (capacity %d)\n", maxSize);
    dataPos_ = maxBufferLength_;
    return SERIALISE_ARRAY_MISSING;
  }
  dataPos_ += used;
  *num = count;
  for (int i = 0; i < count; i++) plain(&varArray[i], key);
  return SERIALISE_ARRAY_READ;
}

template <typename T>
bool serialiseBuffer::array(int* num, T* varArray, int maxSize, const char* key, serialiseBuffer* other,
                            int mergeType, int* mergeResult) {
  if (!other || mergeType == SERIALISE_MERGE_NONE) return arrayPlain(num, varArray, maxSize, key) == SERIALISE_ARRAY_READ;

  int localCount = 0, remoteCount = 0;
  bool hasLocal = arrayPlain(&localCount, varArray, maxSize, key) != SERIALISE_ARRAY_MISSING;
  T* scratch = new (std::nothrow) T[(size_t)std::max(1, maxSize)]();
  bool hasRemote = scratch && other->arrayPlain(&remoteCount, scratch, maxSize, key) != SERIALISE_ARRAY_MISSING;
  if (!hasLocal && !hasRemote) {
    delete[] scratch;
    return false;
  }

  bool tookOther = false;
  if (hasLocal && hasRemote && (mergeType == SERIALISE_MERGE_LOWER || mergeType == SERIALISE_MERGE_HIGHER)) {
    int upper = std::max(localCount, remoteCount);
    for (int i = 0; i < upper; i++) {
      if (i < localCount && i < remoteCount) {
        bool take = mergeType == SERIALISE_MERGE_LOWER ? lessThan(scratch[i], varArray[i])
                                                       : lessThan(varArray[i], scratch[i]);
        if (take) {
          varArray[i] = scratch[i];
          tookOther = true;
        }
      } else if (i < remoteCount) {
        varArray[i] = scratch[i];
        tookOther = true;
      }
    }
  }
  if (!hasRemote || (hasLocal && mergeType != SERIALISE_MERGE_OTHER)) {
    *num = localCount;
  } else {
    *num = remoteCount;
    for (int i = 0; i < remoteCount; i++) varArray[i] = scratch[i];
    if (remoteCount > 0) tookOther = true;
  }
  delete[] scratch;
  if (tookOther && mergeResult) *mergeResult |= SERIALISE_MERGED_OTHER;
  return true;
}

bool serialiseBuffer::serialiseIntArray(int* num, int* varArray, int maxSize, const char* key,
                                        serialiseBuffer* other, int mergeType, int* mergeResult) {
  return array(num, varArray, maxSize, key, other, mergeType, mergeResult);
}
bool serialiseBuffer::serialiseFloatArray(int* num, float* varArray, int maxSize, const char* key,
                                          serialiseBuffer* other, int mergeType, int* mergeResult) {
  return array(num, varArray, maxSize, key, other, mergeType, mergeResult);
}
bool serialiseBuffer::serialiseCharArray(int* num, char* varArray, int maxSize, const char* key,
                                         serialiseBuffer* other, int mergeType, int* mergeResult) {
  return array(num, varArray, maxSize, key, other, mergeType, mergeResult);
}
bool serialiseBuffer::serialiseUnsignedCharArray(int* num, unsigned char* varArray, int maxSize, const char* key,
                                                 serialiseBuffer* other, int mergeType, int* mergeResult) {
  return array(num, varArray, maxSize, key, other, mergeType, mergeResult);
}
bool serialiseBuffer::serialiseFixedIntArray(int* varArray, int maxSize, const char* key, serialiseBuffer* other,
                                             int mergeType, int* mergeResult) {
  int num = maxSize;
  return array(&num, varArray, maxSize, key, other, mergeType, mergeResult);
}
bool serialiseBuffer::serialiseFixedFloatArray(float* varArray, int maxSize, const char* key,
                                               serialiseBuffer* other, int mergeType, int* mergeResult) {
  int num = maxSize;
  return array(&num, varArray, maxSize, key, other, mergeType, mergeResult);
}
bool serialiseBuffer::serialiseFixedCharArray(char* varArray, int maxSize, const char* key, serialiseBuffer* other,
                                              int mergeType, int* mergeResult) {
  int num = maxSize;
  return array(&num, varArray, maxSize, key, other, mergeType, mergeResult);
}
bool serialiseBuffer::serialiseFixedUnsignedCharArray(unsigned char* varArray, int maxSize, const char* key,
                                                      serialiseBuffer* other, int mergeType, int* mergeResult) {
  int num = maxSize;
  return array(&num, varArray, maxSize, key, other, mergeType, mergeResult);
}

// ---- text transfer ------------------------------------------------------------

bool serialiseBuffer::loadFromString(const char* text) {
  ENGINE_ASSERT(action_ == SERIALISE_ACTION_NONE);
  zeroFrom_ = -1;
  if (!text) {
    engineLog("LoadFromString failed - no input data\n");
    return false;
  }
  if (usingKeys() && (flags & SERIALISE_FLAG_COMPRESSED) && !checkDataInBuffer(text)) {
    // Cleared first, so a reader with more room than the writer sees zeros
    // after the inflated area rather than an older text.
    memset(data, 0, (size_t)maxBufferLength_ + 1);
    if (!strUncompress(data, text, maxBufferLength_)) {
      engineLog("strUncompress failed\n");
      memset(data, 0, (size_t)maxBufferLength_ + 1);
      return false;
    }
    engineLog("Serialise - loaded compressed\n");
    if (checkBuffer()) return true;
    memset(data, 0, (size_t)maxBufferLength_ + 1);
    return false;
  }
  size_t len = strlen(text);
  if (len > (size_t)maxBufferLength_) {
    engineLog("Error: buffer too large\n");
    return false;
  }
  memcpy(data, text, len);
  memset(data + len, 0, (size_t)maxBufferLength_ + 1 - len);
  engineLog("Serialise - loaded uncompressed\n");
  if (checkBuffer()) return true;
  // A text that failed its check is never read by a later begin.
  memset(data, 0, (size_t)maxBufferLength_ + 1);
  return false;
}

bool serialiseBuffer::checkDataInBuffer(const char* text) {
  if (usingKeys()) {
    xmlParseText(&document_, text);
    bool parsed = !document_.Error();
    document_.Clear();
    if (!parsed) {
      engineLog("CheckDataInBuffer failed: dictionary did not exist\n");
      return false;
    }
  }
  if (flags & SERIALISE_FLAG_CHECKSUM) {
    if (serialiseChecksum(text, (int)strlen(text)) != 0) {
      engineLog("Checksum incorrect\n");
      return false;
    }
  }
  return true;
}

bool serialiseBuffer::checkBuffer() { return checkDataInBuffer(data); }

bool serialiseBuffer::saveToString(char* destination, int length) {
  length = std::max(0, std::min(length, maxBufferLength_));
  if (saveFailed_) {
    memset(destination, 0, (size_t)length + 1);
    return false;
  }
  if (usingKeys() && (flags & SERIALISE_FLAG_COMPRESSED) && strCompress(destination, data, length)) {
    engineLog("Serialise - saving compressed\n");
    return true;
  }
  int len = 0;
  while (len < length && data[len]) {
    destination[len] = data[len];
    len++;
  }
  memset(destination + len, 0, (size_t)(length - len) + 1);
  return true;
}

static bool serialiseCompressToText(const char* text, size_t head, int length, std::string* out);
static size_t serialiseZerosFrom(const char* source, size_t length);

// Turns the text of a compressed buffer into its stored form, as saveToString
// does; it runs on the storage writer, which logs what it is given.
void serialiseEncodeStored(std::string* bytes, int areaLength, std::vector<std::string>* log) {
  std::string packed;
  if (serialiseCompressToText(bytes->data(), bytes->size(), areaLength, &packed)) {
    log->push_back("Serialise - saving compressed\n");
    bytes->swap(packed);
    return;
  }
  bytes->resize(strnlen(bytes->c_str(), bytes->size()));
}

bool serialiseBuffer::storedText(bool encodeLater, std::string* text) {
  if (encodeLater && usingKeys() && (flags & SERIALISE_FLAG_COMPRESSED)) {
    size_t head = zeroFrom_ >= 0 ? (size_t)std::min(zeroFrom_, maxBufferLength_)
                                 : serialiseZerosFrom(data, (size_t)maxBufferLength_);
    text->assign(data, head);
    return true;
  }
  std::vector<char> stored((size_t)maxBufferLength_ + 1);
  saveToString(stored.data(), maxBufferLength_);
  *text = stored.data();
  return false;
}

// ---- compression --------------------------------------------------------------

static const char SERIALISE_BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

static int serialiseBase64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  return c == '+' ? 62 : 63;
}

std::string base64Encode(const unsigned char* bytes, int length) {
  std::string out;
  out.reserve((size_t)(length + 2) / 3 * 4);
  int i = 0;
  for (; i + 2 < length; i += 3) {
    unsigned int v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += SERIALISE_BASE64[(v >> 18) & 63];
    out += SERIALISE_BASE64[(v >> 12) & 63];
    out += SERIALISE_BASE64[(v >> 6) & 63];
    out += SERIALISE_BASE64[v & 63];
  }
  if (i < length) {
    unsigned int v = bytes[i] << 16;
    if (i + 1 < length) v |= bytes[i + 1] << 8;
    out += SERIALISE_BASE64[(v >> 18) & 63];
    out += SERIALISE_BASE64[(v >> 12) & 63];
    out += i + 1 < length ? SERIALISE_BASE64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::vector<unsigned char> base64Decode(const char* text) {
  std::vector<unsigned char> out;
  if (!text) return out;
  unsigned int bits = 0;
  int numBits = 0;
  for (const char* p = text; *p && isBase64Char(*p); p++) {
    bits = ((bits << 6) | (unsigned int)serialiseBase64Value(*p)) & 0xffffff;
    numBits += 6;
    if (numBits >= 8) {
      numBits -= 8;
      out.push_back((unsigned char)((bits >> numBits) & 0xff));
    }
  }
  return out;
}

// The stored form packs the whole text area, and most of it is the zeros after
// the text: deflating those costs far more than the text itself. They are
// written as prepared blocks instead, which unpack to the same zeros.
static const int SERIALISE_ZERO_RUN = 16384;

// Deflate blocks, starting and ending on a byte boundary, that unpack to
// SERIALISE_ZERO_RUN zeros. They refer back one byte at most, so they may
// follow anything that ends in a zero, and follow each other.
static const std::vector<unsigned char>& serialiseZeroRunBlocks() {
  static const std::vector<unsigned char> blocks = [] {
    std::vector<unsigned char> out;
    std::vector<unsigned char> zeros(SERIALISE_ZERO_RUN + 1, 0);
    std::vector<unsigned char> packed(compressBound(SERIALISE_ZERO_RUN + 1) + 64);
    z_stream z;
    memset(&z, 0, sizeof(z));
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return out;
    z.next_in = zeros.data();
    z.avail_in = 1;  // the zero before the run
    z.next_out = packed.data();
    z.avail_out = (uInt)packed.size();
    bool ok = deflate(&z, Z_SYNC_FLUSH) == Z_OK && z.avail_in == 0;
    size_t start = packed.size() - z.avail_out;
    z.avail_in = SERIALISE_ZERO_RUN;
    ok = ok && deflate(&z, Z_SYNC_FLUSH) == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    if (ok) out.assign(packed.begin() + (long)start, packed.begin() + (long)(packed.size() - z.avail_out));
    deflateEnd(&z);
    return out;
  }();
  return blocks;
}

// The zlib stream of the area: the text (and a few zeros) deflated as usual,
// the remaining zeros as prepared blocks, then an empty last block and the
// checksum of the whole area.
// The area is head bytes of text followed by zeros up to length.
static bool serialiseDeflateArea(const char* text, size_t head, size_t length, std::vector<unsigned char>* packed) {
  static const unsigned char zeroBlock[SERIALISE_ZERO_RUN] = {0};
  head = std::min(head, length);
  const std::vector<unsigned char>& run = serialiseZeroRunBlocks();
  size_t zeros = (size_t)length - head;
  size_t runs = run.empty() ? 0 : zeros / SERIALISE_ZERO_RUN;
  // At least one zero is deflated as usual, for the first run to refer back to.
  if (runs > 0 && zeros % SERIALISE_ZERO_RUN == 0) runs--;
  size_t deflated = (size_t)length - runs * SERIALISE_ZERO_RUN;

  z_stream z;
  memset(&z, 0, sizeof(z));
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
  packed->resize(deflateBound(&z, (uLong)deflated) + runs * run.size() + 16);
  z.next_in = (Bytef*)text;
  z.avail_in = (uInt)head;
  z.next_out = packed->data();
  z.avail_out = (uInt)packed->size();
  int result = deflate(&z, Z_NO_FLUSH);
  bool ok = result == Z_OK && z.avail_in == 0;
  // The zeros deflated as usual come from a block of them, a piece at a time.
  for (size_t left = deflated - head; ok;) {
    size_t piece = std::min(left, sizeof(zeroBlock));
    left -= piece;
    z.next_in = (Bytef*)zeroBlock;
    z.avail_in = (uInt)piece;
    if (left > 0) {
      ok = deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
      continue;
    }
    result = deflate(&z, runs > 0 ? Z_SYNC_FLUSH : Z_FINISH);
    ok = z.avail_in == 0 && (runs > 0 ? result == Z_OK : result == Z_STREAM_END);
    break;
  }
  size_t size = packed->size() - z.avail_out;
  uLong adler = z.adler;
  deflateEnd(&z);
  if (!ok) return false;
  if (runs > 0) {
    unsigned char* out = packed->data() + size;
    for (size_t i = 0; i < runs; ++i, out += run.size()) memcpy(out, run.data(), run.size());
    *out++ = 0x03;  // the last block: fixed codes, holding only its end
    *out++ = 0x00;
    // Zeros leave the first sum of the checksum as it is and add one per zero to the second.
    const uLong runLength = (uLong)(runs * SERIALISE_ZERO_RUN);
    adler = adler32_combine(adler, ((runLength % 65521u) << 16) | 1u, (z_off_t)runLength);
    for (int shift = 24; shift >= 0; shift -= 8) *out++ = (unsigned char)(adler >> shift);
    size = (size_t)(out - packed->data());
  }
  packed->resize(size);
  return true;
}

// Where the zeros that run to the end of the area begin (to the chunk that
// holds the last other byte).
static size_t serialiseZerosFrom(const char* source, size_t length) {
  static const char zeroChunk[4096] = {0};
  size_t head = strnlen(source, length);
  for (size_t at = head; at < length; at += sizeof(zeroChunk)) {
    size_t n = std::min(sizeof(zeroChunk), length - at);
    if (memcmp(source + at, zeroChunk, n) != 0) head = at + n;
  }
  return head;
}

// The text followed by zeros to length, compressed and in base64; false when
// that is longer than the area.
static bool serialiseCompressToText(const char* text, size_t head, int length, std::string* out) {
  if (length <= 0) return false;
  std::vector<unsigned char> packed;
  if (!serialiseDeflateArea(text, head, (size_t)length, &packed)) return false;
  *out = base64Encode(packed.data(), (int)packed.size());
  return out->size() <= (size_t)length;
}

bool strCompress(char* destination, const char* source, int length) {
  std::string text;
  if (length <= 0) return false;
  if (!serialiseCompressToText(source, serialiseZerosFrom(source, (size_t)length), length, &text)) return false;
  memcpy(destination, text.data(), text.size());
  memset(destination + text.size(), 0, (size_t)length - text.size() + 1);
  return true;
}

bool strUncompress(char* destination, const char* source, int capacity) {
  std::vector<unsigned char> packed = base64Decode(source);
  uLongf unpackedLength = (uLongf)std::max(0, capacity);
  if (packed.empty() || capacity <= 0 ||
      uncompress((Bytef*)destination, &unpackedLength, packed.data(), (uLong)packed.size()) != Z_OK) {
    engineLog("Error uncompressing string\n");
    return false;
  }
  destination[unpackedLength] = 0;
  return true;
}
