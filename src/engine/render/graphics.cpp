/*
 * Draws the scene with OpenGL ES 3, either into an offscreen framebuffer on a headless EGL context
 * or into a window's default framebuffer. Everything hangs on one shared state: a start call makes
 * the context, program and buffers, and a handler for the drawing stage then renders frame after
 * frame until the stop call frees them. A frame clears the screen, lets the cameras sort and batch
 * what they see, and finishes with the overlay canvases. Geometry gathers as world-space vertices
 * in shared vectors; the batch's material is applied, then a flush uploads and draws them. GL
 * calls act on the context current on the calling thread, so drawing belongs on the thread that
 * started it.
 */
#include "engine/render/graphics.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/errors.h"
#include "core/log.h"
#include "engine/animation/skeletal.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/graphic.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/display_surface.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Engine {

namespace {

/// Floats per vertex in the streams drawn: position (3), colour (4), coordinates (2).
constexpr int kVertexFloats = 9;
/// Cells of the dissolve noise across a texture, as the fragment program's `Noise` cuts it.
constexpr float kNoiseCells = 32.0f;

// The attribute locations 0, 1 and 2 are matched by number in `MakeProgram`, so a change here
// needs the same change there. Positions arrive in world space already, which is why one matrix is
// enough for a whole batch.
constexpr const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uMatrix;
out vec4 vColor;
out vec2 vUv;
void main() {
  vColor = aColor;
  vUv = aUv;
  gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// One program serves every built-in shader: tint, grey, dissolve and blink are uniforms that are neutral when
// unset, so that materials of different shaders still draw alike where their properties agree.
constexpr const char* kFragmentShader = R"(#version 300 es
precision highp float;
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform float uGrayness;
uniform float uDissolve;
uniform vec4 uDissolveEdge;
uniform vec4 uBlinkColor;
uniform float uBlinkSpeed;
uniform float uTime;
uniform vec2 uNoiseOffset;
out vec4 fragColor;
float Noise(vec2 p) {
  vec2 i = floor(p * 32.0) + uNoiseOffset;
  return fract(sin(dot(i, vec2(12.9898, 78.233))) * 43758.5453);
}
void main() {
  vec4 c = texture(uTexture, vUv) * vColor * uColor;
  if (uDissolve > 0.0) {
    float n = Noise(vUv);
    if (n < uDissolve) discard;
    if (n < uDissolve + 0.05) c.rgb = uDissolveEdge.rgb;
  }
  float pulse = 0.5 + 0.5 * sin(uTime * uBlinkSpeed * 6.2831853);
  c.rgb += uBlinkColor.rgb * uBlinkColor.a * pulse;
  float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  c.rgb = mix(c.rgb, vec3(grey), clamp(uGrayness, 0.0, 1.0));
  fragColor = c;
}
)";

// The order of these fields matters: `MakeProgram` fills them by position, with the uniform names
// listed in the same order.
struct Uniforms {
  GLint matrix, texture, color, grayness, dissolve, dissolveEdge, blinkColor, blinkSpeed, time, noiseOffset;
};

/// One thing a camera draws: a renderer, or a skeletal piece alone or in its combiner's place.
struct DrawItem {
  // One of `renderer` and `piece` is set and the other is null; the drawing loop chooses its calls
  // by testing `renderer`.
  Renderer* renderer = nullptr;
  SkinnedSprite* piece = nullptr;
  int32_t layer = 0;  // the sorting layer's place in the drawing order
  int32_t order = 0;
  float distance = 0.0f;  // along the camera's forward axis
};

// An uploaded texture. The map is keyed by the asset's address, which a new asset may take over
// after the old one dies; the weak `owner` exposes that, since it no longer locks, and the stale
// upload is replaced.
struct TextureEntry {
  Weak<Asset> owner;
  GLuint id = 0;
  /// The texture's `Version` when it was uploaded; a newer one means new pixels.
  uint32_t version = 0;
};

// Everything drawing holds between calls. The default values mean "not made", and `Stop` returns
// to them by assigning a fresh `State`, so a new field needs a default that is right for stopped
// drawing.
struct State {
  // The headless context, made here.
  EGLDisplay display = EGL_NO_DISPLAY;
  // Set in a headless run and left empty on a window, whose context belongs to the
  // `DisplaySurface`. `Start`, `StartOn` and `Stop` tell the two cases apart by it.
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  // Or the window drawn on, whose default framebuffer (0) is the screen.
  std::shared_ptr<DisplaySurface> window;
  // Becomes true after all the starting steps have succeeded, so a context can exist for a while
  // with this still false.
  bool started = false;
  /// On a window: the back buffer holds the frame last drawn, which `Present` has not shown yet.
  bool frameInBackBuffer = false;
  int32_t width = 0;
  int32_t height = 0;
  // On a window this stays 0, the name of the default framebuffer, so the same bind calls reach
  // the screen in both cases.
  GLuint screenFramebuffer = 0;
  GLuint screenColor = 0;
  GLuint screenDepth = 0;
  GLuint program = 0;
  Uniforms uniforms{};
  GLuint vertexArray = 0;
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  GLuint white = 0;
  std::map<const Asset*, TextureEntry> textures;
  std::vector<float> vertices;  // reused between draws, so a steady frame allocates nothing
  std::vector<uint32_t> indices;
  std::vector<Camera*> cameras;
  std::vector<Canvas*> canvases;
  // Scratch lists for `RenderCamera`. They are cleared and refilled for each camera, and keep
  // their capacity.
  std::vector<DrawItem> visible;
  std::vector<SkinnedSprite*> combined;
  // The running counts restart in `RenderFrame` and are copied to their `last` partners at its
  // end, so readers see a finished frame's numbers and not a partial sum.
  int32_t drawCalls = 0;
  int32_t lastDrawCalls = 0;
  int32_t uploads = 0;
  int32_t lastUploads = 0;
  // The handler's registration, or -1 before there is one. It outlives `Stop`, so that starting
  // again does not register a second handler and draw each frame twice.
  int32_t stageId = -1;
};

State& S() {
  static State state;
  return state;
}

// Throws with the driver's log when the source is refused. The caller owns the shader returned.
GLuint Compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    throw StateError(std::string("Graphics: a shader does not compile: ") + log);
  }
  return shader;
}

// Needs a current context. Besides the program, it makes the vertex layout, the two streaming
// buffers and the white texture that the drawing functions take for granted.
void MakeProgram() {
  State& s = S();
  GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  s.program = glCreateProgram();
  glAttachShader(s.program, vertex);
  glAttachShader(s.program, fragment);
  glLinkProgram(s.program);
  // A shader attached to a program is only marked by this call; GL frees it when the program goes,
  // so nothing else has to keep its name.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(s.program, GL_LINK_STATUS, &ok);
  if (!ok) throw StateError("Graphics: the drawing program does not link");
  // A uniform that the linker dropped gives -1, and GL ignores values set at location -1, so an
  // unused one does no harm.
  auto at = [&](const char* name) { return glGetUniformLocation(s.program, name); };
  s.uniforms = {at("uMatrix"),       at("uTexture"),    at("uColor"),      at("uGrayness"), at("uDissolve"),
                at("uDissolveEdge"), at("uBlinkColor"), at("uBlinkSpeed"), at("uTime"),     at("uNoiseOffset")};
  glGenVertexArrays(1, &s.vertexArray);
  glGenBuffers(1, &s.vertexBuffer);
  glGenBuffers(1, &s.indexBuffer);
  glBindVertexArray(s.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
  // Nine floats make a stride of 36 bytes: the position starts at byte 0, the colour at 3 * 4 = 12
  // and the coordinates at 7 * 4 = 28. The code that appends vertices must write them in this
  // order.
  constexpr GLsizei stride = kVertexFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
  // A single white texel stands in where there is no texture: multiplying by 1 leaves the vertex
  // colour and tint as they are.
  uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &s.white);
  glBindTexture(GL_TEXTURE_2D, s.white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter expects mipmaps, and without them the texture would be incomplete
  // and sample as black. Setting a plain filter avoids that, here and for the other textures made
  // with one level.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Makes a colour and a depth-stencil attachment and leaves the new framebuffer bound. With
// `textureColor` the colour can be sampled later; otherwise it is a renderbuffer, which can be
// drawn to and read back but not sampled. The names go straight into the caller's variables, so
// they are there to be freed even when the completeness check throws.
void MakeTarget(int32_t width, int32_t height, GLuint& framebuffer, GLuint& color, GLuint& depth, bool textureColor) {
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  if (textureColor) {
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  } else {
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  }
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw StateError("Graphics: a drawing target is incomplete");
}

// Zeroes the names after deleting, so a second call does nothing. On a window they are 0 from the
// start and the default framebuffer is left alone.
void FreeScreen() {
  State& s = S();
  if (s.screenFramebuffer) glDeleteFramebuffers(1, &s.screenFramebuffer);
  if (s.screenColor) glDeleteRenderbuffers(1, &s.screenColor);
  if (s.screenDepth) glDeleteRenderbuffers(1, &s.screenDepth);
  s.screenFramebuffer = s.screenColor = s.screenDepth = 0;
}

/// The GL texture of a texture or render texture, uploaded on first use (rows flipped, so that v runs up).
GLuint TextureFor(const Ref<Asset>& asset) {
  // Falls back to the white texture for a null asset, an asset that is neither kind of texture, or
  // one without an area, so callers always have something to bind.
  State& s = S();
  if (!asset) return s.white;
  // A render texture gets its GL objects on first use, whether it is first drawn into or sampled.
  // Its handles live in the object itself, so it never enters the `textures` map and does not
  // count as an upload.
  if (auto* target = dynamic_cast<RenderTexture*>(asset.Get())) {
    if (!target->ColorHandle())
      MakeTarget(target->Width(), target->Height(), target->FramebufferHandle(), target->ColorHandle(),
                 target->DepthHandle(), true);
    return target->ColorHandle();
  }
  auto* texture = dynamic_cast<Texture*>(asset.Get());
  if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return s.white;
  auto found = s.textures.find(asset.Get());
  // The upload is reused when its owner is still alive and the pixels have not changed since. If
  // either test fails, the old GL texture is deleted before a new one is made, so an asset holds
  // one at a time.
  if (found != s.textures.end() && found->second.owner.Lock() && found->second.version == texture->Version())
    return found->second.id;
  if (found != s.textures.end()) {
    glDeleteTextures(1, &found->second.id);
    s.textures.erase(found);
  }
  int32_t width = texture->Width();
  int32_t height = texture->Height();
  Bytes pixels = texture->Pixels();
  // The copy takes `height` rows of `width` * 4 bytes, so the texture must hold four bytes per
  // pixel without padding. With a height of 4, row 0 goes to row 3 and row 1 to row 2; GL takes
  // the first row it receives as v = 0, the bottom.
  std::vector<uint8_t> flipped(pixels.Size());
  size_t row = static_cast<size_t>(width) * 4;
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(pixels.Data() + static_cast<size_t>(y) * row, row,
                flipped.data() + static_cast<size_t>(height - 1 - y) * row);
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  s.textures[asset.Get()] = {Weak<Asset>(asset), id, texture->Version()};
  ++s.uploads;
  return id;
}

// `Disabled` has no case of its own and falls to the default, which lets everything pass.
GLenum StencilFunction(int32_t compare) {
  switch (static_cast<CompareFunction>(compare)) {
    case CompareFunction::Never: return GL_NEVER;
    case CompareFunction::Less: return GL_LESS;
    case CompareFunction::Equal: return GL_EQUAL;
    case CompareFunction::LessEqual: return GL_LEQUAL;
    case CompareFunction::Greater: return GL_GREATER;
    case CompareFunction::NotEqual: return GL_NOTEQUAL;
    case CompareFunction::GreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum StencilOperation(int32_t op) {
  switch (static_cast<StencilOp>(op)) {
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrementSaturate: return GL_INCR;
    case StencilOp::DecrementSaturate: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::IncrementWrap: return GL_INCR_WRAP;
    case StencilOp::DecrementWrap: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

/// A property block's value wins over the material's.
float FloatOf(const Material& material, const PropertyBlock* block, const std::string& name) {
  if (block && block->HasProperty(name)) return block->GetFloat(name);
  return material.GetFloat(name);
}

Color ColorOf(const Material& material, const PropertyBlock* block, const std::string& name) {
  if (block && block->HasProperty(name)) return block->GetColor(name);
  return material.GetColor(name);
}

// Sets the program, uniforms, texture, stencil and colour mask for the next draw. It must run
// before `Flush`, and it sets every uniform each time, because uniforms keep their values and the
// previous material's would otherwise show through.
void ApplyMaterial(const Material& material, const PropertyBlock* block, const Matrix4& matrix,
                   const Ref<Asset>& texture) {
  State& s = S();
  // Names made once: a long one would otherwise allocate at every look-up.
  static const std::string kColor = ShaderProperty::kColor, kGrayness = ShaderProperty::kGrayness,
                           kDissolve = ShaderProperty::kDissolve,
                           kDissolveEdgeColor = ShaderProperty::kDissolveEdgeColor,
                           kBlinkColor = ShaderProperty::kBlinkColor, kBlinkSpeed = ShaderProperty::kBlinkSpeed,
                           kStencil = ShaderProperty::kStencil, kStencilComp = ShaderProperty::kStencilComp,
                           kStencilOp = ShaderProperty::kStencilOp, kStencilReadMask = ShaderProperty::kStencilReadMask,
                           kStencilWriteMask = ShaderProperty::kStencilWriteMask,
                           kColorMask = ShaderProperty::kColorMask, kEnableGray = ShaderProperty::kEnableGray,
                           kGrayKeyword = ShaderProperty::kGrayKeyword, kUseDissolve = ShaderProperty::kUseDissolve,
                           kDissolveKeyword = ShaderProperty::kDissolveKeyword,
                           kSliceAmount = ShaderProperty::kSliceAmount, kBurnSeed = ShaderProperty::kBurnSeed;
  glUseProgram(s.program);
  glUniformMatrix4fv(s.uniforms.matrix, 1, GL_FALSE, matrix.m.data());
  glActiveTexture(GL_TEXTURE0);
  // The draw's own texture comes first, then the material's main texture, then white from
  // `TextureFor`.
  glBindTexture(GL_TEXTURE_2D, TextureFor(texture ? texture : material.MainTextureAsset()));
  glUniform1i(s.uniforms.texture, 0);
  Color color = ColorOf(material, block, kColor);
  glUniform4f(s.uniforms.color, color.r, color.g, color.b, color.a);
  float grayness = FloatOf(material, block, kGrayness);
  // A material that has the enabling property is grey only while its keyword is on, whatever
  // amount is stored. Materials without that property use the amount directly.
  if (material.HasProperty(kEnableGray) && !material.IsKeywordEnabled(kGrayKeyword)) grayness = 0.0f;
  glUniform1f(s.uniforms.grayness, grayness);
  float dissolve = FloatOf(material, block, kDissolve);
  Vector4 seed;
  // Materials with this property take their dissolve amount from another property, and only while
  // the keyword is on; this overrides the value read above. At an amount of 0.3 the fragment
  // program drops cells whose noise is below 0.3 and paints those from 0.3 up to 0.35 in the edge
  // colour.
  if (material.HasProperty(kUseDissolve)) {
    dissolve = material.IsKeywordEnabled(kDissolveKeyword) ? FloatOf(material, block, kSliceAmount) : 0.0f;
    seed = material.GetVector(kBurnSeed);
  }
  glUniform1f(s.uniforms.dissolve, dissolve);
  // Whole cells of the noise grid, so that a seed moves the pattern without blurring it.
  glUniform2f(s.uniforms.noiseOffset, std::floor(seed.x * kNoiseCells), std::floor(seed.y * kNoiseCells));
  Color edge = ColorOf(material, block, kDissolveEdgeColor);
  glUniform4f(s.uniforms.dissolveEdge, edge.r, edge.g, edge.b, edge.a);
  // Whether a draw blinks is decided by the material alone; a property block can change the colour
  // of a blinking material but cannot make another one blink. The clear colour is what switches
  // the effect off, since a speed of 0 still leaves the pulse at 0.5.
  bool blinks = material.HasProperty(kBlinkColor);
  Color blink = blinks ? ColorOf(material, block, kBlinkColor) : Color::Clear();
  glUniform4f(s.uniforms.blinkColor, blink.r, blink.g, blink.b, blink.a);
  glUniform1f(s.uniforms.blinkSpeed, blinks ? FloatOf(material, block, kBlinkSpeed) : 0.0f);
  glUniform1f(s.uniforms.time, Time::Unscaled());

  int32_t compare = material.GetInt(kStencilComp);
  int32_t op = material.GetInt(kStencilOp);
  // `Always` and `Disabled` both let every fragment through, so neither needs the test for its own
  // sake. An operation other than `Keep` still does: `Always` with `Replace` rejects nothing but
  // writes the reference value, which is how a mask is laid down.
  bool compares = compare != static_cast<int32_t>(CompareFunction::Always) &&
                  compare != static_cast<int32_t>(CompareFunction::Disabled);
  bool stencil = compares || op != static_cast<int32_t>(StencilOp::Keep);
  if (stencil) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(StencilFunction(compare), material.GetInt(kStencil),
                  static_cast<GLuint>(material.GetInt(kStencilReadMask)));
    GLenum pass = StencilOperation(op);
    // The stencil changes only where a fragment passes; a rejected one leaves it as it was.
    glStencilOp(GL_KEEP, GL_KEEP, pass);
    glStencilMask(static_cast<GLuint>(material.GetInt(kStencilWriteMask)));
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  int32_t colorMask = material.GetInt(kColorMask);
  // Bit 8 is red, 4 green, 2 blue and 1 alpha. A mask of 15 writes everything, and 14 writes the
  // colour but leaves the target's alpha alone.
  glColorMask(colorMask & 8, colorMask & 4, colorMask & 2, colorMask & 1);
}

// Uploads the gathered geometry, draws it in one call with whatever state is set, and empties the
// vectors. Without indices it makes no draw, but still drops the vertices so that they do not
// shift the next batch's numbering.
void Flush() {
  State& s = S();
  if (s.indices.empty()) {
    s.vertices.clear();
    return;
  }
  glBindVertexArray(s.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.vertices.size() * sizeof(float)), s.vertices.data(),
               GL_STREAM_DRAW);
  // The index buffer's binding is part of the vertex array's state, so the array has to be bound
  // before this line.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.indices.size() * sizeof(uint32_t)), s.indices.data(),
               GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.indices.size()), GL_UNSIGNED_INT, nullptr);
  ++s.drawCalls;
  s.vertices.clear();
  s.indices.clear();
}

/// Draws a canvas's batches with `matrix` taking world space to clip space.
void DrawCanvas(const Canvas& canvas, const Matrix4& matrix) {
  State& s = S();
  for (const CanvasBatch& batch : canvas.Batches()) {
    // A batch without a material is passed over before any of its vertices are added, so nothing
    // of it leaks into the next batch.
    if (!batch.material) continue;
    for (int32_t i = batch.start; i < batch.start + batch.count; ++i) {
      const CanvasDraw& draw = canvas.Draws()[static_cast<size_t>(i)];
      if (!draw.graphic) continue;  // destroyed since the canvas update
      Graphic& graphic = *draw.graphic;
      // Vertices are moved to world space here, on the CPU, so graphics with different transforms
      // can share one draw call.
      Matrix4 toWorld = graphic.GetTransform()->LocalToWorld();
      // Mesh indices count from 0, so they are shifted by the vertices already gathered: with 36
      // floats waiting, 36 / 9 = 4, and the mesh's index 0 becomes 4.
      auto first = static_cast<uint32_t>(s.vertices.size() / kVertexFloats);
      for (const CanvasVertex& vertex : graphic.Mesh().Vertices()) {
        Vector3 at = toWorld.MultiplyPoint3x4(vertex.position);
        Color color(vertex.color);
        s.vertices.insert(s.vertices.end(),
                          {at.x, at.y, at.z, color.r, color.g, color.b, color.a, vertex.uv0.x, vertex.uv0.y});
      }
      for (uint32_t index : graphic.Mesh().Indices()) s.indices.push_back(first + index);
    }
    ApplyMaterial(*batch.material, nullptr, matrix,
                  Ref<Asset>(const_cast<Asset*>(static_cast<const Asset*>(batch.texture))));
    Flush();
  }
}

// A null target means the screen.
void BindTarget(const Ref<RenderTexture>& target) {
  State& s = S();
  if (target) {
    // Called for its side effect of making the framebuffer on first use. The bind below is still
    // needed, because a target that already exists is not bound by it.
    TextureFor(target);
    glBindFramebuffer(GL_FRAMEBUFFER, target->FramebufferHandle());
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, s.screenFramebuffer);
  }
}

// Sets the blending and tests that a camera or overlay pass relies on. Depth testing is off, so
// what is drawn later covers what was drawn earlier, and the sorting alone decides what is in
// front.
void PrepareFrameState() {
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque. Drawing alpha 0.5 over alpha
  // 1 gives 0.5 + 1 * 0.5 = 1, where the colour's factors would give 0.25 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
}

// The handler stays registered after `Stop`, so it has to check that drawing is running.
void DrawingStage() {
  if (Graphics::IsStarted()) Graphics::RenderFrame();
}

/// The surfaceless context of a headless run, made current on this thread.
void MakeHeadlessContext() {
  // Each name is stored in the state as soon as it exists, so that when a later step throws,
  // `Stop` can release what was made before it.
  State& s = S();
  // The surfaceless platform needs no window system. It is reached through an extension function
  // that has to be looked up at run time; without it, or without a display from it, the default
  // display is tried.
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay) s.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (s.display == EGL_NO_DISPLAY) s.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (s.display == EGL_NO_DISPLAY || !eglInitialize(s.display, nullptr, nullptr))
    throw StateError("Graphics: no drawing display");
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_ES3_BIT,
                                     EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_ALPHA_SIZE,
                                     8,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(s.display, configAttributes, &config, 1, &count) || count == 0)
    throw StateError("Graphics: no drawing configuration with OpenGL ES 3");
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  s.context = eglCreateContext(s.display, config, EGL_NO_CONTEXT, contextAttributes);
  if (s.context == EGL_NO_CONTEXT) throw StateError("Graphics: no OpenGL ES 3 context");
  // One pixel is enough: the surface serves to make the context current, while frames go to the
  // framebuffer that `Start` makes.
  const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  s.surface = eglCreatePbufferSurface(s.display, config, surfaceAttributes);
  if (!eglMakeCurrent(s.display, s.surface, s.surface, s.context))
    throw StateError("Graphics: the context does not become current");
}

/// Throws unless the current context speaks OpenGL ES 3; its version text reads "OpenGL ES 3.N ...".
void RequireEs3() {
  // GL returns null here when no context is current, which the message reports as no version.
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const std::string text = version ? version : "of no version";
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: "OpenGL ES 3.2" passes, while "OpenGL ES 2.0" and a desktop "4.6" do not.
  if (text.rfind("OpenGL ES 3.", 0) != 0)
    throw StateError("Graphics: the window's context is " + text + ", not OpenGL ES 3");
}

// The input side is told the same size, so that pointer positions and drawing agree on the screen.
// The density is passed back unchanged.
void SetScreenSize(int32_t width, int32_t height) {
  State& s = S();
  s.width = width;
  s.height = height;
  Input::SetScreen(width, height, Input::ScreenDpi());
}

/// On a window, the screen takes the drawable's size; false while there is nothing to draw on (a size of 0).
bool FollowDrawable() {
  // Called at the start of each frame, which is how a resized window takes effect without an
  // event. When it returns false the last known size is kept. A headless screen changes size
  // through `Start` instead.
  State& s = S();
  if (!s.window) return true;
  const int32_t width = s.window->DrawableWidth();
  const int32_t height = s.window->DrawableHeight();
  if (width <= 0 || height <= 0) return false;
  if (width != s.width || height != s.height) SetScreenSize(width, height);
  return true;
}

/// Runs the steps that make a context ready, then hooks drawing into the frame; a step that fails is logged and
/// leaves drawing stopped.
template <class F>
bool StartDrawing(F&& steps) {
  // An `Error` is caught here; other exceptions pass through. `Stop` clears away whatever the
  // steps had made, so a later start begins from nothing.
  try {
    steps();
  } catch (const Error& error) {
    LogError(error.what());
    Graphics::Stop();
    return false;
  }
  State& s = S();
  s.started = true;
  if (s.stageId < 0) s.stageId = Runtime::AddStageHandler(FrameStage::Drawing, DrawingStage);
  return true;
}

}  // namespace

bool Graphics::Start(int32_t width, int32_t height) {
  State& s = S();
  // Checked before anything is touched, so a refused size leaves drawing that is already running
  // as it was.
  if (width <= 0 || height <= 0 || width > RenderTexture::kMaxSize || height > RenderTexture::kMaxSize) {
    LogError("Graphics: no screen of " + std::to_string(width) + " by " + std::to_string(height));
    return false;
  }
  if (s.window) {
    LogError("Graphics: drawing runs on the window, whose drawable gives the screen's size");
    return false;
  }
  return StartDrawing([&] {
    // With a context already there, a further call replaces only the screen's framebuffer. This
    // makes `Start` the way to resize a headless screen, with the program and uploaded textures
    // kept.
    if (s.context == EGL_NO_CONTEXT) {
      MakeHeadlessContext();
      MakeProgram();
    }
    FreeScreen();
    MakeTarget(width, height, s.screenFramebuffer, s.screenColor, s.screenDepth, false);
    SetScreenSize(width, height);
  });
}

// Starts drawing on a window's context. Asking again with the same window succeeds without doing
// anything; a different window, or a window after a headless start, is refused until `Stop`.
bool Graphics::StartOn(std::shared_ptr<DisplaySurface> surface) {
  State& s = S();
  if (!surface) {
    LogError("Graphics: no window to draw on");
    return false;
  }
  if (s.started || s.context != EGL_NO_CONTEXT) {
    if (s.window == surface) return true;
    LogError("Graphics: drawing has already started on another context; a process draws on one");
    return false;
  }
  if (!surface->MakeCurrent()) return false;  // the window said why
  return StartDrawing([&] {
    // Comes before the window is stored: if the version is wrong, nothing has been made yet, and
    // `Stop` finds neither a display nor a window and makes no GL calls. Once the window is
    // stored, a failure frees the GL objects too.
    RequireEs3();
    s.window = std::move(surface);
    MakeProgram();
    // An empty drawable is an error at the start, though later on it merely skips frames.
    if (!FollowDrawable()) throw StateError("Graphics: the window has no drawable to draw on");
  });
}

// Does nothing when drawing never started, and may be called after a start that got only part of
// the way, so each name is tested before it is freed.
void Graphics::Stop() {
  State& s = S();
  if (s.display == EGL_NO_DISPLAY && !s.window) return;
  // Deleting GL objects needs the context to be current, so this comes before the context is
  // released and destroyed below.
  if (s.context != EGL_NO_CONTEXT || s.window) {
    FreeScreen();
    for (auto& [asset, entry] : s.textures) glDeleteTextures(1, &entry.id);
    s.textures.clear();
    if (s.program) glDeleteProgram(s.program);
    if (s.vertexArray) glDeleteVertexArrays(1, &s.vertexArray);
    if (s.vertexBuffer) glDeleteBuffers(1, &s.vertexBuffer);
    if (s.indexBuffer) glDeleteBuffers(1, &s.indexBuffer);
    if (s.white) glDeleteTextures(1, &s.white);
  }
  // Only a context made here is destroyed. A window's context is its surface's own, and resetting
  // the state merely gives up the shared hold on that surface.
  if (s.context != EGL_NO_CONTEXT) {
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(s.display, s.context);
  }
  if (s.surface != EGL_NO_SURFACE) eglDestroySurface(s.display, s.surface);
  if (s.display != EGL_NO_DISPLAY) eglTerminate(s.display);
  int32_t stage = s.stageId;
  s = State();
  s.stageId = stage;
}

bool Graphics::IsStarted() { return S().started; }

// Shows the frame on a window; a headless run has nothing to show and returns. Afterwards the back
// buffer no longer counts as holding a frame, which `ReadScreen` checks.
void Graphics::Present() {
  State& s = S();
  if (!s.started || !s.window) return;
  s.window->Present(Time::SyncCount());
  s.frameInBackBuffer = false;
}

// Draws one camera's view into its target texture or the screen. `RenderFrame` calls it for
// cameras that are not on demand; others can be drawn by calling it directly. The target stays
// bound on return.
void Graphics::RenderCamera(const Ref<Camera>& camera) {
  if (!IsStarted()) {
    LogWarning("Graphics: a camera was asked to draw before drawing started");
    return;
  }
  State& s = S();
  PrepareFrameState();
  BindTarget(camera->targetTexture);
  Rect pixels = camera->PixelRect();
  glViewport(static_cast<GLint>(pixels.x), static_cast<GLint>(pixels.y), static_cast<GLsizei>(pixels.width),
             static_cast<GLsizei>(pixels.height));
  // `glClear` ignores the viewport but obeys the scissor, so without it a camera covering part of
  // the screen would wipe the rest.
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(pixels.x), static_cast<GLint>(pixels.y), static_cast<GLsizei>(pixels.width),
            static_cast<GLsizei>(pixels.height));
  // Clearing also obeys the colour and stencil masks, and the last material drawn may have
  // narrowed them.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xFF);
  GLbitfield clear = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  if (camera->clearFlags == CameraClear::SolidColor) {
    Color c = camera->backgroundColor;
    glClearColor(c.r, c.g, c.b, c.a);
    clear |= GL_COLOR_BUFFER_BIT;
  }
  // `SolidColor` clears everything, `Nothing` clears nothing, and other settings clear depth and
  // stencil while keeping the picture below.
  if (camera->clearFlags != CameraClear::Nothing) glClear(clear);
  glDisable(GL_SCISSOR_TEST);

  // Read from right to left: world to camera, then camera to clip space.
  Matrix4 viewProjection = camera->ProjectionMatrix() * camera->WorldToCameraMatrix();
  // What the camera sees, by sorting layer, order in layer, then farther first. A combiner's pieces stand
  // together at its place, in their own order.
  Vector3 eye = camera->GetTransform()->Position();
  Vector3 forward = camera->GetTransform()->TransformDirection({0, 0, 1});
  auto sees = [&](const Component& component) {
    // Layer 5 is bit 1 << 5 = 32, so a mask of 33 sees layers 0 and 5.
    return (camera->cullingMask & (1 << component.Owner()->Layer())) != 0;
  };
  // The distance is measured along the view direction, not straight to the eye, so objects side by
  // side on a plane facing the camera tie. From an eye at z = -10 looking along +z, an object at z
  // = 5 is 15 away and is drawn before one at z = 0, which is 10 away.
  auto distance = [&](const Component& component) { return Dot(component.GetTransform()->Position() - eye, forward); };
  std::vector<DrawItem>& visible = s.visible;
  visible.clear();
  for (Renderer* renderer : Renderer::Enabled())
    if (sees(*renderer)) {
      renderer->PrepareToDraw();
      visible.push_back({renderer, nullptr, SortingLayers::ValueOf(renderer->GetSortingLayerId()),
                         renderer->sortingOrder, distance(*renderer)});
    }
  // Combined pieces are left out here because their combiner adds them below; otherwise they would
  // be drawn twice.
  for (SkinnedSprite* piece : SkinnedSprite::Enabled())
    if (!piece->combined && sees(*piece))
      visible.push_back(
          {nullptr, piece, SortingLayers::ValueOf(piece->sortingLayerID), piece->sortingOrder, distance(*piece)});
  for (SpriteCombiner* combiner : SpriteCombiner::Enabled()) {
    // The combiner's layer decides for all its pieces; their own layers are not tested against the
    // mask.
    if (!sees(*combiner)) continue;
    std::vector<SkinnedSprite*>& pieces = s.combined;
    pieces.clear();
    for (const Ref<SkinnedSprite>& piece : combiner->Pieces())
      if (piece && piece->combined && piece->IsActiveAndEnabled()) pieces.push_back(piece.Get());
    std::stable_sort(pieces.begin(), pieces.end(), [](SkinnedSprite* a, SkinnedSprite* b) {
      int32_t layerA = SortingLayers::ValueOf(a->sortingLayerID);
      int32_t layerB = SortingLayers::ValueOf(b->sortingLayerID);
      return layerA != layerB ? layerA < layerB : a->sortingOrder < b->sortingOrder;
    });
    // All the pieces get the combiner's layer, order and distance, so they tie in the sort below.
    // Its stability is what keeps them in the order just made.
    for (SkinnedSprite* piece : pieces)
      visible.push_back({nullptr, piece, SortingLayers::ValueOf(combiner->sortingLayerID), combiner->sortingOrder,
                         distance(*combiner)});
  }
  std::stable_sort(visible.begin(), visible.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.distance > b.distance;
  });
  // The batch being gathered. Its geometry sits in the shared vectors while these remember how to
  // draw it, so they must change only after the old batch is flushed.
  const Material* batchMaterial = nullptr;
  const PropertyBlock* batchBlock = nullptr;
  Ref<Asset> batchTexture;
  for (const DrawItem& item : visible) {
    Ref<Material> material =
        item.renderer ? item.renderer->GetSharedMaterial() : Cast<Material>(item.piece->sharedMaterial);
    // An item without a material is skipped and does not break the batch around it.
    if (!material) continue;
    Ref<Asset> texture = item.renderer ? item.renderer->MainTexture() : item.piece->MainTexture();
    const PropertyBlock* block = item.renderer ? item.renderer->PropertyBlockRef().Get() : nullptr;
    if (block && block->IsEmpty()) block = nullptr;
    // An item joins when its material and texture match and neither side has a property block,
    // since one draw call has one set of uniforms. Four items with materials A, A, B, A and equal
    // textures make three draws: merging the last A with the first two would break the sorted
    // order.
    bool joins = material.Get() == batchMaterial && texture == batchTexture && !block && !batchBlock;
    if (!joins && !s.indices.empty()) {
      ApplyMaterial(*batchMaterial, batchBlock, viewProjection, batchTexture);
      Flush();
    }
    if (item.renderer)
      item.renderer->AppendGeometry(s.vertices, s.indices);
    else
      item.piece->AppendGeometry(s.vertices, s.indices);
    batchMaterial = material.Get();
    batchBlock = block;
    batchTexture = texture;
  }
  // The loop flushes when the next item differs, so the last batch is still waiting here.
  if (!s.indices.empty()) {
    ApplyMaterial(*batchMaterial, batchBlock, viewProjection, batchTexture);
    Flush();
  }
  // Canvases that stand in front of this camera or in the world it sees.
  Canvas::SortingCanvasesInto(s.canvases);
  for (Canvas* canvas : s.canvases) {
    Ref<Canvas> root = canvas->RootCanvas();
    // Overlays belong to the screen and not to a camera, so `RenderFrame` draws them after the
    // cameras.
    if (root->renderMode == CanvasMode::Overlay) continue;
    // This also passes over a camera-mode canvas that has no camera, which `RenderFrame` treats as
    // an overlay.
    if (root->renderMode == CanvasMode::Camera && root->worldCamera != camera) continue;
    if (root->renderMode == CanvasMode::World && !(camera->cullingMask & (1 << canvas->Owner()->Layer()))) continue;
    DrawCanvas(*canvas, viewProjection);
  }
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Clears the whole of a target, or of the screen when `target` is null, without drawing. Clearing
// depth includes the stencil. The screen is bound again at the end, whichever target was cleared.
void Graphics::ClearTarget(const Ref<RenderTexture>& target, bool clearDepth, bool clearColor, Color color) {
  if (!IsStarted()) return;
  State& s = S();
  BindTarget(target);
  glViewport(0, 0, target ? target->Width() : s.width, target ? target->Height() : s.height);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xFF);
  GLbitfield clear = 0;
  if (clearDepth) clear |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  if (clearColor) {
    glClearColor(color.r, color.g, color.b, color.a);
    clear |= GL_COLOR_BUFFER_BIT;
  }
  if (clear) glClear(clear);
  glBindFramebuffer(GL_FRAMEBUFFER, s.screenFramebuffer);
}

// Draws a whole frame but does not show it; on a window that is left to `Present`. While the
// drawable has no area, it returns early and the previous counts stay.
void Graphics::RenderFrame() {
  if (!IsStarted() || !FollowDrawable()) return;
  State& s = S();
  // The counts restart here, so cameras drawn on demand between two frames appear in neither
  // frame's numbers.
  s.drawCalls = 0;
  s.uploads = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, s.screenFramebuffer);
  glViewport(0, 0, s.width, s.height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  Camera::SortedInto(s.cameras);
  for (Camera* camera : s.cameras)
    if (!camera->renderOnDemand) RenderCamera(Ref<Camera>(camera));
  // Overlay canvases last, over everything, in screen pixels.
  PrepareFrameState();
  // The last camera may have left a render texture bound, with a viewport of its own.
  glBindFramebuffer(GL_FRAMEBUFFER, s.screenFramebuffer);
  glViewport(0, 0, s.width, s.height);
  glStencilMask(0xFF);
  // Stencil values left by the cameras' canvases would otherwise mask the overlays. The mask is
  // opened first because this clear obeys it.
  glClear(GL_STENCIL_BUFFER_BIT);
  // Maps pixels to clip space with the origin at the lower left: on a screen of 800 by 600, the
  // point (400, 300) lands in the centre.
  Matrix4 screen =
      Matrix4::Orthographic(0.0f, static_cast<float>(s.width), 0.0f, static_cast<float>(s.height), -1000.0f, 1000.0f);
  Canvas::SortingCanvasesInto(s.canvases);
  for (Canvas* canvas : s.canvases) {
    // A camera-mode canvas without its camera is laid out and hit on the screen as an overlay is, so it is drawn
    // there too.
    const Ref<Canvas> root = canvas->RootCanvas();
    if (root->renderMode == CanvasMode::Overlay || (root->renderMode == CanvasMode::Camera && !root->worldCamera))
      DrawCanvas(*canvas, screen);
  }
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  s.lastDrawCalls = s.drawCalls;
  s.lastUploads = s.uploads;
  // Stays false in a headless run, where the offscreen framebuffer keeps its contents and needs no
  // such mark.
  s.frameInBackBuffer = s.window != nullptr;
}

namespace {
// Reads whichever framebuffer is bound, so callers bind theirs first. GL returns the bottom row
// first and textures here keep the top row first, so the rows are reversed: with 3 rows, the top
// row is copied from index 2.
Ref<Texture> ReadBound(int32_t width, int32_t height) {
  std::vector<uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  Bytes pixels = Bytes::Zeroed(rows.size());
  size_t row = static_cast<size_t>(width) * 4;
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(rows.data() + static_cast<size_t>(height - 1 - y) * row, row,
                pixels.Data() + static_cast<size_t>(y) * row);
  return New<Texture>(width, height, pixels);
}
}  // namespace

// Returns the last frame drawn as a new texture. Throws when drawing has not started.
Ref<Texture> Graphics::ReadScreen() {
  if (!IsStarted()) throw StateError("Graphics: drawing has not started");
  // A window's back buffer is undefined once presented, so there is no frame to read until one is drawn again.
  if (S().window && !S().frameInBackBuffer) RenderFrame();
  glBindFramebuffer(GL_FRAMEBUFFER, S().screenFramebuffer);
  return ReadBound(S().width, S().height);
}

// PNG rows run from the top, as `ReadBound` leaves them, so nothing is flipped here. An `Error`
// from reading is logged and becomes false, so callers need to handle only the result.
bool Graphics::SaveScreenshot(const std::string& path) {
  try {
    Ref<Texture> screen = ReadScreen();
    if (!stbi_write_png(path.c_str(), screen->Width(), screen->Height(), 4, screen->Pixels().Data(),
                        screen->Width() * 4)) {
      LogError("Graphics: the screenshot cannot be written to " + path);
      return false;
    }
    return true;
  } catch (const Error& error) {
    LogError(error.what());
    return false;
  }
}

int32_t Graphics::DrawCallsLastFrame() { return S().lastDrawCalls; }
int32_t Graphics::UploadsLastFrame() { return S().lastUploads; }

// ---- render textures' drawing side ----

RenderTexture::~RenderTexture() {
  // GL calls need a context, so names are deleted only while drawing runs. A name of 0 means the
  // texture was never drawn into or sampled.
  if (!Graphics::IsStarted()) return;
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (color_) glDeleteTextures(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
}

Ref<Texture> RenderTexture::ReadPixels() const {
  if (!Graphics::IsStarted()) throw StateError("RenderTexture: drawing has not started");
  // A texture that has no framebuffer yet reads as all zeroes, without making GL objects just for
  // the answer.
  if (!framebuffer_) return New<Texture>(width_, height_, Bytes::Zeroed(static_cast<size_t>(width_) * height_ * 4));
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return ReadBound(width_, height_);
}

}  // namespace Engine
