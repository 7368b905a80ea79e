// The shader manager: the twelve programs of the shader path, their uniforms and
// the CPU-side uniform values uploaded before every draw.
#pragma once

#include "util/matrix.h"

#define RL_NUM_SHADER_PROGRAMS 12
#define RL_NUM_SHADER_UNIFORMS 6
#define RL_SHADER_VERSION 150
#define RL_SHADER_FOLDER "data/shaders/opengl"

enum {
  RL_UNIFORM_TYPE_NONE = 0,
  RL_UNIFORM_TYPE_FLOAT = 1,
  RL_UNIFORM_TYPE_VEC2 = 2,
  RL_UNIFORM_TYPE_VEC3 = 3,
  RL_UNIFORM_TYPE_VEC4 = 4,
};

enum {
  RL_UNIFORM_MVP = 0,
  RL_UNIFORM_SIZE_TEX0 = 1,
  RL_UNIFORM_SIZE_TEX1 = 2,
  RL_UNIFORM_SIZE_TEX2 = 3,
  RL_UNIFORM_SIZE_TEX3 = 4,
  RL_UNIFORM_FILTER_SETTINGS = 5,
};

struct rlShaderProgramDef {
  const char* vtxName;
  const char* fragName;
  bool enabled;
};

struct rlShaderUniformDef {
  int type;
  const char* name;
  int getType() const { return type; }
};

extern const rlShaderProgramDef shaderProgramDefs_[RL_NUM_SHADER_PROGRAMS];
extern const rlShaderUniformDef shaderUniformDefs_[RL_NUM_SHADER_UNIFORMS];

class rlUniformVar {
 public:
  rlUniformVar() : type_(RL_UNIFORM_TYPE_NONE), value_{0, 0, 0, 0} {}
  void setType(int type) { type_ = type; }
  void set(float x) { assign(RL_UNIFORM_TYPE_FLOAT, x, 0, 0, 0); }
  void set(float x, float y) { assign(RL_UNIFORM_TYPE_VEC2, x, y, 0, 0); }
  void set(float x, float y, float z) { assign(RL_UNIFORM_TYPE_VEC3, x, y, z, 0); }
  void set(float x, float y, float z, float w) { assign(RL_UNIFORM_TYPE_VEC4, x, y, z, w); }
  int getType() const { return type_; }
  const float* getValue() const { return value_; }

 private:
  void assign(int type, float x, float y, float z, float w) {
    type_ = type;
    value_[0] = x;
    value_[1] = y;
    value_[2] = z;
    value_[3] = w;
  }
  int type_;
  float value_[4];
};

class rlShaderManager {
 public:
  rlShaderManager();
  virtual ~rlShaderManager();
  virtual bool loadProgram(int program);
  virtual void freeProgram(int program);
  virtual void selectProgram(int program);
  virtual void updateUniform(int program, int uniform);

  bool loadAllPrograms();
  void freeAllPrograms();
  int findProgramForMode(int mode, int vertexFormat) const;
  void applyProgramForMode(int mode, int vertexFormat);
  void updateUniforms(int program);
  rlUniformVar* getUniformVar(int uniform);
  int getCurrentProgram() const { return currentProgram; }

 protected:
  int currentProgram;
  rlUniformVar uniformVars_[RL_NUM_SHADER_UNIFORMS];
};

struct rlShaderProgram {
  unsigned int program;
  int uniformLocations[RL_NUM_SHADER_UNIFORMS];
};

class rlShaderManagerGL : public rlShaderManager {
 public:
  rlShaderManagerGL();
  ~rlShaderManagerGL() override;
  bool loadProgram(int program) override;
  void freeProgram(int program) override;
  void selectProgram(int program) override;
  void updateUniform(int program, int uniform) override;
  void uploadMVP(const matrix4& matrix);
  const rlShaderProgram& getProgram(int program) const { return programs_[program]; }

 private:
  unsigned int compileAndLink(const char* vtxSource, const char* fragSource, const char* vtxPath,
                              const char* fragPath);
  void destroyProgram(rlShaderProgram* record);
  rlShaderProgram programs_[RL_NUM_SHADER_PROGRAMS];
};

rlShaderManager* rlGetShaderManager();
rlShaderManagerGL* rlGetShaderManagerGL();
