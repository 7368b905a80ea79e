// The serialisation buffer: one calling sequence that writes state into a text,
// reads it back, or merges two stored copies key by key.
//
// Two text forms, chosen by the flags at creation:
//   keyed    an XML dictionary under the root "serialise": scalars are attributes,
//            children and arrays are child elements
//   unkeyed  a flat run of number tokens, each followed by one blank, read back in
//            the order written
// A save may end in a one-byte checksum (the text bytes plus it sum to 0 mod 256),
// and a keyed buffer may be stored as the base64 text of a zlib stream of its whole
// text area.
//
// Use:
//   serialiseBuffer* b = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, 4096);
//   if (b->begin(SERIALISE_ACTION_SAVE)) { b->serialiseInt(&x, "x"); b->end(); }
//   b->saveToFile(path);
//   g_serialiseBufferPool.freeBuffer(b);
#pragma once

#include <string>
#include <vector>

#include <tinyxml.h>

enum {
  SERIALISE_ACTION_NONE = 0,
  SERIALISE_ACTION_LOAD = 1,
  SERIALISE_ACTION_SAVE = 2,
};

enum {
  SERIALISE_FLAG_KEYS = 0x1,
  SERIALISE_FLAG_CHECKSUM = 0x8,
  SERIALISE_FLAG_COMPRESSED = 0x10,
};

enum {
  SERIALISE_MERGE_NONE = 0,
  SERIALISE_MERGE_LOWER = 1,
  SERIALISE_MERGE_HIGHER = 2,
  SERIALISE_MERGE_LOCAL = 3,
  SERIALISE_MERGE_OTHER = 4,
  SERIALISE_MERGE_OR = 5,
};

enum {
  SERIALISE_MERGED_LOCAL = 1,
  SERIALISE_MERGED_OTHER = 2,
};

#define SERIALISE_ROOT_KEY "serialise"

class serialiseBuffer {
 public:
  serialiseBuffer(int flags, int maxBufferLength);
  ~serialiseBuffer();
  serialiseBuffer(const serialiseBuffer&) = delete;
  serialiseBuffer& operator=(const serialiseBuffer&) = delete;

  // ---- actions --------------------------------------------------------------
  bool begin(int action);
  // False when a save's text did not fit the buffer: the text is then empty and
  // saveToFile/saveToCloud refuse it, so an older stored copy is never replaced.
  bool end();
  bool isLoading() const { return action_ == SERIALISE_ACTION_LOAD; }
  bool isSaving() const { return action_ == SERIALISE_ACTION_SAVE; }
  bool usingKeys() const { return (flags & SERIALISE_FLAG_KEYS) != 0; }
  void clear();

  // ---- values ---------------------------------------------------------------
  // Each returns true when the value was written, found and read, or merged.
  bool serialiseInt(int* var, const char* key, serialiseBuffer* other = nullptr, int mergeType = 0,
                    int* mergeResult = nullptr);
  bool serialiseBool(bool* var, const char* key, serialiseBuffer* other = nullptr, int mergeType = 0,
                     int* mergeResult = nullptr);
  bool serialiseChar(char* var, const char* key, serialiseBuffer* other = nullptr, int mergeType = 0,
                     int* mergeResult = nullptr);
  bool serialiseUnsignedChar(unsigned char* var, const char* key, serialiseBuffer* other = nullptr,
                             int mergeType = 0, int* mergeResult = nullptr);
  bool serialiseFloat(float* var, const char* key, serialiseBuffer* other = nullptr, int mergeType = 0,
                      int* mergeResult = nullptr);
  bool serialiseDouble(double* var, const char* key, serialiseBuffer* other = nullptr, int mergeType = 0,
                       int* mergeResult = nullptr);
  bool serialiseString(std::string* var, const char* key, serialiseBuffer* other = nullptr, int mergeType = 0,
                       int* mergeResult = nullptr);

  // ---- arrays ---------------------------------------------------------------
  // On a save *num gives the count; on a load it receives the stored count. A
  // stored count outside 0..maxSize is rejected.
  bool serialiseIntArray(int* num, int* varArray, int maxSize, const char* key, serialiseBuffer* other = nullptr,
                         int mergeType = 0, int* mergeResult = nullptr);
  bool serialiseFloatArray(int* num, float* varArray, int maxSize, const char* key, serialiseBuffer* other = nullptr,
                           int mergeType = 0, int* mergeResult = nullptr);
  bool serialiseCharArray(int* num, char* varArray, int maxSize, const char* key, serialiseBuffer* other = nullptr,
                          int mergeType = 0, int* mergeResult = nullptr);
  bool serialiseUnsignedCharArray(int* num, unsigned char* varArray, int maxSize, const char* key,
                                  serialiseBuffer* other = nullptr, int mergeType = 0, int* mergeResult = nullptr);
  bool serialiseFixedIntArray(int* varArray, int maxSize, const char* key, serialiseBuffer* other = nullptr,
                              int mergeType = 0, int* mergeResult = nullptr);
  bool serialiseFixedFloatArray(float* varArray, int maxSize, const char* key, serialiseBuffer* other = nullptr,
                                int mergeType = 0, int* mergeResult = nullptr);
  bool serialiseFixedCharArray(char* varArray, int maxSize, const char* key, serialiseBuffer* other = nullptr,
                               int mergeType = 0, int* mergeResult = nullptr);
  bool serialiseFixedUnsignedCharArray(unsigned char* varArray, int maxSize, const char* key,
                                       serialiseBuffer* other = nullptr, int mergeType = 0,
                                       int* mergeResult = nullptr);

  // ---- dictionaries ---------------------------------------------------------
  bool serialisePushChild(const char* childKey, serialiseBuffer* other = nullptr);
  void serialisePopChild(serialiseBuffer* other = nullptr);
  void treatZeroAsHighest(bool zeroIsHighest) { zeroIsHighest_ = zeroIsHighest; }

  // ---- text transfer --------------------------------------------------------
  bool loadFromString(const char* text);
  // Reads a stored text from a file through the local storage manager. With
  // readError, also tells why a false result came: 0 when the file was read
  // but holds no stored text this buffer takes, else an errno value from the
  // storage request (ENOENT: no such file; EFBIG: larger than the buffer;
  // anything else: there, but it could not be read).
  bool loadFromFile(const char* path, int* readError = nullptr);
  // The text a storage writer is given. With encodeLater, a keyed compressed
  // buffer gives its text up to the zeros after it and returns true: the writer
  // turns it into the stored form with serialiseEncodeStored on its own thread.
  // Otherwise the text is the stored form (saveToString) and the result false.
  bool storedText(bool encodeLater, std::string* text);
  // Writes the stored form into destination (length + 1 bytes). False, with an
  // empty text written, when the last save did not fit.
  bool saveToString(char* destination, int length);
  // Queues the stored form for writing. False when it was refused or failed at
  // once; true while it is on its way. finished, when given, is called with the
  // storage request's id once the write has finished either way (the request
  // still exists during the call), which may be before saveToFile returns.
  // These three go through the storage queues and are defined with them
  // (online/serialisestore.cpp).
  bool saveToFile(const char* path, void (*finished)(int id) = nullptr);
  bool saveToCloud(const char* path);
  bool checkDataInBuffer(const char* text);
  bool checkBuffer();

  // ---- state, in declared order ---------------------------------------------
  int action_;
  int flags;
  TiXmlDocument document_;
  TiXmlElement* currentDictElement_;  // null: the document itself
  std::vector<bool> childStack_;      // true: that child exists in this buffer
  int dataPos_;
  char* data;  // maxBufferLength_ + 1 bytes
  int maxBufferLength_;
  bool zeroIsHighest_;
  int absentDepth_;   // entries of childStack_ that are false
  bool saveFailed_;   // the last save outgrew the buffer
  int zeroFrom_;      // the text area is zero from here to its end; -1: not known

 private:
  bool pushOne(const char* childKey);
  void popOne();
  TiXmlElement* valueElement() const;
  bool unkeyedWrite(const char* token);
  bool plain(int* var, const char* key);
  bool plain(char* var, const char* key);
  bool plain(unsigned char* var, const char* key);
  bool plain(float* var, const char* key);
  bool plain(double* var, const char* key);
  bool plain(std::string* var, const char* key);
  template <typename T>
  bool scalar(T* var, const char* key, serialiseBuffer* other, int mergeType, int* mergeResult);
  template <typename T>
  int arrayPlain(int* num, T* varArray, int maxSize, const char* key);
  template <typename T>
  bool array(int* num, T* varArray, int maxSize, const char* key, serialiseBuffer* other, int mergeType,
             int* mergeResult);
  template <typename T>
  bool lessThan(T a, T b) const;
  bool saveThrough(bool cloud, const char* path, void (*finished)(int id));
};

// Every buffer of the system is made and destroyed here.
class serialiseBufferPool {
 public:
  serialiseBuffer* createBuffer(int flags, int maxBufferLength);
  void freeBuffer(serialiseBuffer* buffer);
  int numBuffers = 0;
};

extern serialiseBufferPool g_serialiseBufferPool;

// ---- compression (string utilities) -----------------------------------------
// length bytes of source -> base64 of a zlib stream, zero-filled to length, with a
// zero byte at length. False when it does not fit in length characters.
bool strCompress(char* destination, const char* source, int length);
// base64 zlib text -> at most capacity bytes, followed by a zero byte.
bool strUncompress(char* destination, const char* source, int capacity);
std::string base64Encode(const unsigned char* bytes, int length);
std::vector<unsigned char> base64Decode(const char* text);
bool isBase64Char(char c);
// Turns a text that storedText gave with encodeLater into the stored form, as
// saveToString does, in place; the lines it would log go to log (a storage
// writer's encoder).
void serialiseEncodeStored(std::string* bytes, int areaLength, std::vector<std::string>* log);
// 0 minus the sum of the bytes, modulo 256.
unsigned char serialiseChecksum(const char* bytes, int length);
