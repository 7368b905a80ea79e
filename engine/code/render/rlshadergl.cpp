/*
 * Holds the tables of shader programs and uniforms and the manager that loads, selects and feeds
 * them. The base manager walks the tables and maps a texture shader mode to a program index, while
 * its load, select and upload are no-ops. The GL manager fills those in: it reads shader files
 * from the asset folder, compiles them with a version line put in front, links them with fixed
 * attribute slots and keeps each program's uniform locations. One static GL manager serves both
 * accessors and tracks the current program, so loading or freeing leaves bound what the next draw
 * expects.
 */
#include "render/rlshadergl.h"

#include <GL/glew.h>

#include <cstring>
#include <string>

#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"
#include "render/rl.h"

// Each entry names the vertex and fragment shader files and whether loadAllPrograms loads it; its
// index is the program number findProgramForMode returns.
const rlShaderProgramDef shaderProgramDefs_[RL_NUM_SHADER_PROGRAMS] = {
    {"pos2d_1tex", "pos2d_1tex_tex0", true},
    {"pos3d_1tex_tex0", "pos3d_1tex_tex0", true},
    {"pos2d_1tex", "pos2d_1tex_tex0_no_texalpha", true},
    {"pos2d_2tex", "pos2d_2tex_rgb_tex1_alpha_tex0", true},
    {"pos2d_2tex", "pos2d_2tex_rgb_tex0_tex1_alpha_tex0", true},
    {"pos2d_2tex", "pos2d_2tex_rgba_tex1_invalpha_tex0", true},
    {"pos2d_2tex", "pos2d_2tex_rgb_tex1_alpha_tex0tex1", true},
    {"pos2d_3tex_rgb_tex2_alpha_tex0tex1", "pos2d_3tex_rgb_tex2_alpha_tex0tex1", true},
    {"pos2d_1tex", "pos2d_1tex_greyscale_no_texalpha", true},
    {"pos2d_1tex", "pos2d_1tex_blur_horizontal_no_texalpha", true},
    {"pos2d_1tex", "pos2d_1tex_blur_vertical_no_texalpha", true},
    {"pos2d_test", "pos2d_test", false},
};

// The index is the uniform id; the matrix, first, has no value type, because uploadMVP sends it
// apart and updateUniforms starts at 1.
const rlShaderUniformDef shaderUniformDefs_[RL_NUM_SHADER_UNIFORMS] = {
    {RL_UNIFORM_TYPE_NONE, "modelViewProjectionMatrix"},
    {RL_UNIFORM_TYPE_VEC2, "size_tex0"},
    {RL_UNIFORM_TYPE_VEC2, "size_tex1"},
    {RL_UNIFORM_TYPE_VEC2, "size_tex2"},
    {RL_UNIFORM_TYPE_VEC2, "size_tex3"},
    {RL_UNIFORM_TYPE_VEC4, "filter_settings"},
};

// One instance behind both accessors, so both views share the current program and the uniform
// values.
static rlShaderManagerGL s_shaderManager;

rlShaderManager* rlGetShaderManager() { return &s_shaderManager; }
rlShaderManagerGL* rlGetShaderManagerGL() { return &s_shaderManager; }

// =============================================================================
// The manager
// =============================================================================

rlShaderManager::rlShaderManager() : currentProgram(-1) {
  // Each value starts with its declared type, so that a program reading a texture
  // size before anything was bound on that unit uploads zero instead of failing
  // the type check.
  for (int u = 0; u < RL_NUM_SHADER_UNIFORMS; u++) uniformVars_[u].setType(shaderUniformDefs_[u].type);
}

rlShaderManager::~rlShaderManager() {}
// The base manager loads nothing, so loadAllPrograms on it reports every enabled program as
// failed.
bool rlShaderManager::loadProgram(int) { return false; }
void rlShaderManager::freeProgram(int) {}
void rlShaderManager::selectProgram(int) {}
void rlShaderManager::updateUniform(int, int) {}

// Tries every enabled program and goes on after a failure, so each broken one is logged; returns
// true only if all loaded.
bool rlShaderManager::loadAllPrograms() {
  bool ok = true;
  for (int p = 0; p < RL_NUM_SHADER_PROGRAMS; p++) {
    if (!shaderProgramDefs_[p].enabled) continue;
    if (!loadProgram(p)) {
      engineLog("Failed to load shader program %s %s\n", shaderProgramDefs_[p].vtxName, shaderProgramDefs_[p].fragName);
      ok = false;
    }
  }
  return ok;
}

// Frees every slot, enabled or not; in the GL manager an unloaded slot is skipped.
void rlShaderManager::freeAllPrograms() {
  for (int p = 0; p < RL_NUM_SHADER_PROGRAMS; p++) freeProgram(p);
}

int rlShaderManager::findProgramForMode(int mode, int vertexFormat) const {
  // Modes 0, 1 and 8 share one program pair, taking index 1 for three-component positions and 0
  // otherwise. Modes 2..7 keep their number, and 9..12 shift down one, so 9 gives 8 and 12 gives
  // 11. Any other mode gives -1, which selects no program.
  if (mode == 0 || mode == 1 || mode == 8) return (vertexFormat & RL_VF_POS3) ? 1 : 0;
  if (mode >= 2 && mode <= 7) return mode;
  if (mode >= 9 && mode <= 12) return mode - 1;
  return -1;
}

void rlShaderManager::applyProgramForMode(int mode, int vertexFormat) {
  selectProgram(findProgramForMode(mode, vertexFormat));
}

void rlShaderManager::updateUniforms(int program) {
  // Uniform 0, the matrix, is skipped here; it goes through uploadMVP.
  for (int u = 1; u < RL_NUM_SHADER_UNIFORMS; u++) updateUniform(program, u);
}

// No range check: uniform must be below RL_NUM_SHADER_UNIFORMS.
rlUniformVar* rlShaderManager::getUniformVar(int uniform) { return &uniformVars_[uniform]; }

// =============================================================================
// The GL manager
// =============================================================================

rlShaderManagerGL::rlShaderManagerGL() {
  // Name 0 marks an unloaded program and location -1 an absent uniform, which destroyProgram,
  // updateUniform and uploadMVP test for.
  for (int p = 0; p < RL_NUM_SHADER_PROGRAMS; p++) {
    programs_[p].program = 0;
    for (int u = 0; u < RL_NUM_SHADER_UNIFORMS; u++) programs_[p].uniformLocations[u] = -1;
  }
}

rlShaderManagerGL::~rlShaderManagerGL() {}

// The whole file as text; false when it cannot be read.
static bool rlReadShaderFile(const char* path, std::string* out) {
  fileHandle* handle = fileLoad(path);
  if (!handle) return false;
  const char* data = fileGetData(handle);
  const int size = fileGetDataSize(handle);
  // The loaded size counts the terminating zero.
  out->assign(data, size > 0 ? (size_t)(size - 1) : 0);
  fileClose(handle);
  // An empty file counts as unreadable.
  return !out->empty();
}

// Reads both sources, reporting a fault if either is missing, then compiles and links them. It
// ties the samplers tex0..tex2 to units 0..2 and looks up every uniform location, where -1 means
// the program lacks that uniform.
bool rlShaderManagerGL::loadProgram(int program) {
  if (program < 0 || program >= RL_NUM_SHADER_PROGRAMS) return false;
  const rlShaderProgramDef& def = shaderProgramDefs_[program];
  std::string vtxPath = engineMakeAssetPathExt(RL_SHADER_FOLDER, def.vtxName, ".vsh");
  std::string fragPath = engineMakeAssetPathExt(RL_SHADER_FOLDER, def.fragName, ".fsh");
  std::string vtxSource, fragSource;

  engineLog("Loading shader %s\n", vtxPath.c_str());
  if (!rlReadShaderFile(vtxPath.c_str(), &vtxSource)) {
    engineLog("Failed to load vertex shader %s\n", vtxPath.c_str());
    engineReportFault("A shader cannot be loaded: %s. Reinstalling the game mends this.", fileGetLastError());
    return false;
  }
  engineLog("Loading shader %s\n", fragPath.c_str());
  if (!rlReadShaderFile(fragPath.c_str(), &fragSource)) {
    engineLog("Failed to load fragment shader %s\n", fragPath.c_str());
    engineReportFault("A shader cannot be loaded: %s. Reinstalling the game mends this.", fileGetLastError());
    return false;
  }

  const GLuint linked = compileAndLink(vtxSource.c_str(), fragSource.c_str(), vtxPath.c_str(), fragPath.c_str());
  if (!linked) {
    engineReportFault("The graphics driver does not take the shaders %s and %s.", vtxPath.c_str(), fragPath.c_str());
    return false;
  }
  rlShaderProgram& record = programs_[program];
  record.program = linked;

  // glUniform writes to the program in use, so the new program is bound for the sampler setup.
  glUseProgram(linked);
  glUniform1i(glGetUniformLocation(linked, "tex0"), 0);
  glUniform1i(glGetUniformLocation(linked, "tex1"), 1);
  glUniform1i(glGetUniformLocation(linked, "tex2"), 2);
  for (int u = 0; u < RL_NUM_SHADER_UNIFORMS; u++)
    record.uniformLocations[u] = glGetUniformLocation(linked, shaderUniformDefs_[u].name);

  // Loading must not change what the next draw uses.
  glUseProgram(currentProgram >= 0 ? programs_[currentProgram].program : 0);
  return true;
}

// Returns the shader or program info log, or an empty string when the reported length is 0 or 1.
static std::string rlShaderInfoLog(GLuint object, bool isProgram) {
  GLint logLength = 0;
  if (isProgram)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &logLength);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &logLength);
  if (logLength <= 1) return std::string();
  std::string log((size_t)logLength, '\0');
  if (isProgram)
    glGetProgramInfoLog(object, logLength, nullptr, &log[0]);
  else
    glGetShaderInfoLog(object, logLength, nullptr, &log[0]);
  // Cuts the string at the driver's terminating zero.
  log.resize(strlen(log.c_str()));
  return log;
}

// A compile error goes to the log and fails the load; no message box is shown,
// so a broken shader ends set-up in order even when nobody can answer a box.
static GLuint rlCompileShader(GLenum kind, const char* source) {
  const bool vertex = kind == GL_VERTEX_SHADER;
  // The version line is put in front, so the shader files must not carry their own.
  const std::string withVersion = std::string(engineFormat("#version %d\n", RL_SHADER_VERSION)) + source;
  const GLuint shader = glCreateShader(kind);
  const char* text = withVersion.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint status = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  // A non-empty log is printed even on success.
  const std::string log = rlShaderInfoLog(shader, false);
  if (!log.empty()) {
    if (vertex)
      engineLog("Vtx Shader compile log:%s\n", log.c_str());
    else
      engineLog("Frag Shader compile log:\n%s\n", log.c_str());
  }
  if (!status) {
    if (vertex)
      engineLog("Failed to compile vtx shader:\n%s\n", withVersion.c_str());
    else
      engineLog("Failed to compile frag shader:\n%s\n", withVersion.c_str());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Compiles the vertex shader and then the fragment shader, binding attribute slots before linking:
// position 0, colour 1, texture coordinates 2..5. On any failure it deletes what it made and
// returns 0; on success the program keeps both shaders attached, for destroyProgram to delete.
GLuint rlShaderManagerGL::compileAndLink(const char* vtxSource, const char* fragSource, const char* /*vtxPath*/,
                                         const char* /*fragPath*/) {
  const GLuint program = glCreateProgram();
  const GLuint vtxShader = rlCompileShader(GL_VERTEX_SHADER, vtxSource);
  if (!vtxShader) {
    glDeleteProgram(program);
    return 0;
  }
  glAttachShader(program, vtxShader);
  const GLuint fragShader = rlCompileShader(GL_FRAGMENT_SHADER, fragSource);
  if (!fragShader) {
    glDeleteShader(vtxShader);
    glDeleteProgram(program);
    return 0;
  }
  glAttachShader(program, fragShader);

  // Attribute bindings take effect at link time, so they must come before glLinkProgram.
  glBindAttribLocation(program, 0, "inPosition");
  glBindAttribLocation(program, 2, "inTexcoord0");
  glBindAttribLocation(program, 3, "inTexcoord1");
  glBindAttribLocation(program, 4, "inTexcoord2");
  glBindAttribLocation(program, 5, "inTexcoord3");
  glBindAttribLocation(program, 1, "inColor");

  glLinkProgram(program);
  GLint status = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  const std::string log = rlShaderInfoLog(program, true);
  if (!log.empty()) engineLog("Program link log:\n%s\n", log.c_str());
  if (!status) {
    engineLog("Failed to link program\n");
    glDeleteShader(vtxShader);
    glDeleteShader(fragShader);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Clears pending GL errors first, so the check after the query sees only the query's own error; a
// name GL rejects with GL_INVALID_VALUE is left alone. Otherwise it deletes up to 8 attached
// shaders and the program, then resets the record to unloaded.
void rlShaderManagerGL::destroyProgram(rlShaderProgram* record) {
  if (!record->program) return;
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint shaderCount = 0;
  glGetProgramiv(record->program, GL_ATTACHED_SHADERS, &shaderCount);
  if (glGetError() == GL_INVALID_VALUE) {
    engineLog("destroyProgram got GL_INVALID_VALUE, returning...\n");
    return;
  }
  if (shaderCount > 0) {
    GLuint shaders[8];
    GLsizei count = 0;
    glGetAttachedShaders(record->program, 8, &count, shaders);
    for (GLsizei i = 0; i < count; i++) glDeleteShader(shaders[i]);
  }
  glDeleteProgram(record->program);
  record->program = 0;
  for (int u = 0; u < RL_NUM_SHADER_UNIFORMS; u++) record->uniformLocations[u] = -1;
}

void rlShaderManagerGL::freeProgram(int program) {
  if (program < 0 || program >= RL_NUM_SHADER_PROGRAMS) return;
  // A current program is unbound first, so currentProgram never names a freed program.
  if (program == currentProgram) {
    glUseProgram(0);
    currentProgram = -1;
  }
  destroyProgram(&programs_[program]);
}

void rlShaderManagerGL::selectProgram(int program) {
  // Skips the GL call when already current; an out-of-range index such as -1 binds 0, and so does
  // an unloaded slot, whose name is 0.
  if (program == currentProgram) return;
  currentProgram = program;
  glUseProgram(program >= 0 && program < RL_NUM_SHADER_PROGRAMS ? programs_[program].program : 0);
}

// Uploads one uniform's stored value to the program's location according to the declared type.
// Since glUniform writes to the program in use, that program must be the current one; absent
// uniforms are skipped.
void rlShaderManagerGL::updateUniform(int program, int uniform) {
  if (program < 0 || program >= RL_NUM_SHADER_PROGRAMS) return;
  const GLint location = programs_[program].uniformLocations[uniform];
  if (location == -1) return;
  const int uniformID = uniform;
  ENGINE_ASSERT(uniformVars_[uniformID].getType() == shaderUniformDefs_[uniformID].getType());
  const float* v = uniformVars_[uniform].getValue();
  switch (shaderUniformDefs_[uniform].getType()) {
    case RL_UNIFORM_TYPE_FLOAT:
      glUniform1f(location, v[0]);
      break;
    case RL_UNIFORM_TYPE_VEC2:
      glUniform2f(location, v[0], v[1]);
      break;
    case RL_UNIFORM_TYPE_VEC3:
      glUniform3f(location, v[0], v[1], v[2]);
      break;
    case RL_UNIFORM_TYPE_VEC4:
      glUniform4f(location, v[0], v[1], v[2], v[3]);
      break;
    default:
      break;
  }
}

// Sends the matrix to the current program only, doing nothing with no program selected or no
// matrix uniform; GL_FALSE passes m in its stored column order.
void rlShaderManagerGL::uploadMVP(const matrix4& matrix) {
  if (currentProgram < 0 || currentProgram >= RL_NUM_SHADER_PROGRAMS) return;
  const GLint location = programs_[currentProgram].uniformLocations[RL_UNIFORM_MVP];
  if (location == -1) return;
  glUniformMatrix4fv(location, 1, GL_FALSE, matrix.m);
}
