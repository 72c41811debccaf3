/*
 * Draws one frame's DrawList with instanced OpenGL calls and returns how many it took. draw()
 * packs the instance records of terrains, mesh batches, water and shadows into one shared buffer,
 * then draws the opaque surfaces, hands model files to drawSkinned() with its own instance and
 * joint buffers, and ends with the blended shadows and water. Terrain meshes and model files are
 * uploaded when first drawn, stamped with the frame number and released after a time unseen.
 * init() has to succeed before the first draw, and a GL context must be current throughout, the
 * destructor included.
 */
#include "app/render/scene_renderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstddef>

#include "platform/render/terrain.h"

#include <stb_image.h>

namespace pw::gl {

namespace {

// Attribute locations shared by every program: per vertex 0..3, per instance 4..10.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iUv;
layout(location = 10) in vec4 iEmission;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
out vec3 vEmission;
void main() {
    vec4 world = iModel * vec4(aPos, 1.0);
    // Normals through rotation and scale: divide by the squared scale of each axis.
    vec3 s2 = vec3(dot(iModel[0].xyz, iModel[0].xyz), dot(iModel[1].xyz, iModel[1].xyz), dot(iModel[2].xyz, iModel[2].xyz));
    vNormal = mat3(iModel) * (aNormal / max(s2, vec3(1e-8)));
    vUv = aUv * iUv.xy + iUv.zw;
    vColor = aColor * iColor;
    vWorld = world.xyz;
    vEmission = iEmission.rgb;
    gl_Position = uViewProj * world;
}
)";

// Shared by the lit and the skinned program, so both vertex shaders must write the same five
// outputs. The normal is flipped on back faces, which lights planes correctly from below as well.
// Ambient light depends on the normal's height: full when it points up, 0.7 sideways, 0.4 when it
// points down. uSunDir is the direction the light travels, hence the minus sign. Squaring the haze
// keeps nearby things clear while distant ones still fade into the sky colour.
const char* kLitFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
in vec3 vEmission;
uniform sampler2D uTex;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uSky;
uniform vec3 uCamPos;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec4 albedo = texture(uTex, vUv) * vColor;
    float sun = max(dot(n, -uSunDir), 0.0);
    // Sky light from above, a little bounce from the ground below.
    vec3 ambient = uAmbient * (0.7 + 0.3 * n.y);
    vec3 c = albedo.rgb * (ambient + uSunColor * sun) + vEmission;
    float d = length(vWorld - uCamPos);
    float haze = 1.0 - exp(-d * uFogDensity);
    fragColor = vec4(mix(c, uSky, haze * haze), albedo.a);
}
)";

// Model files: per vertex position, normal, uv (0..2), joints (11) and weights (12); per instance
// the model matrix (4..7), tint (8) and the first joint of its block (13). Joint matrices are four
// texels each in uJoints; a primitive drawn without a skin reads its node's matrix at uRigid.
const char* kSkinnedVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 11) in vec4 aJoints;
layout(location = 12) in vec4 aWeights;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
layout(location = 13) in float iFirstJoint;
uniform mat4 uViewProj;
uniform samplerBuffer uJoints;
uniform int uRigid;
uniform vec4 uMatColor;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
out vec3 vEmission;
mat4 joint(int i) {
    return mat4(texelFetch(uJoints, i * 4), texelFetch(uJoints, i * 4 + 1), texelFetch(uJoints, i * 4 + 2),
                texelFetch(uJoints, i * 4 + 3));
}
void main() {
    int first = int(iFirstJoint + 0.5);
    mat4 skin;
    if (uRigid >= 0) {
        skin = joint(first + uRigid);
    } else {
        skin = aWeights.x * joint(first + int(aJoints.x)) + aWeights.y * joint(first + int(aJoints.y)) +
               aWeights.z * joint(first + int(aJoints.z)) + aWeights.w * joint(first + int(aJoints.w));
    }
    mat4 m = iModel * skin;
    vec4 world = m * vec4(aPos, 1.0);
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
    vUv = aUv;
    vColor = uMatColor * iColor;
    vWorld = world.xyz;
    vEmission = vec3(0.0);
    gl_Position = uViewProj * world;
}
)";

// Instance record of a model file's instance, as the skinned program reads it.
struct SkinnedInstanceGpu {
    // Field order is free, since the attribute pointers use offsetof, but every field must keep
    // the type that drawSkinned() declares for it.
    Mat4 model;
    Color color;
    // A float because attribute 13 is read as one; the shader adds 0.5 before truncating, so a
    // slightly low value still gives the right index.
    float firstJoint;
    // Rounds the record up to 96 bytes: 64 for the matrix, 16 for the colour, 4 for the joint and
    // 12 here.
    float pad[3];
};

// Location 9 is the slot bindInstances() points at InstanceData::uv, so for water that field
// carries the wave: x is the height, y the speed. The two sines are weighted 0.6 and 0.4, which
// keeps w within -1..1 and the displacement within iWave.x. It is added after the model matrix, so
// it is in world units and the instance's scale does not change it. Using world positions lets
// neighbouring water pieces with equal wave settings move as one surface.
const char* kWaterVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iWave;
uniform mat4 uViewProj;
uniform float uTime;
out vec4 vColor;
out vec3 vWorld;
out float vWave;
void main() {
    vec4 world = iModel * vec4(aPos, 1.0);
    float t = uTime * iWave.y;
    float w = sin(world.x * 0.7 + t * 1.3) * 0.6 + sin(world.z * 0.9 - t * 1.1) * 0.4;
    world.y += w * iWave.x;
    vWave = w;
    vColor = iColor;
    vWorld = world.xyz;
    gl_Position = uViewProj * world;
}
)";

// The surface is treated as level: the eye direction's y stands in for the angle to the normal.
// Looking straight down gives a fresnel of 0 and the plain tint; at the horizon it reaches 1,
// mixing in 35 % sky and moving alpha halfway to opaque, so 0.6 becomes 0.8. Crests are brightened
// and troughs darkened by up to 0.06.
const char* kWaterFragment = R"(#version 330 core
in vec4 vColor;
in vec3 vWorld;
in float vWave;
uniform vec3 uSunColor;
uniform vec3 uSky;
uniform vec3 uCamPos;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
    vec3 toEye = normalize(uCamPos - vWorld);
    // Grazing views reflect more of the sky.
    float fresnel = pow(1.0 - max(toEye.y, 0.0), 3.0);
    vec3 c = mix(vColor.rgb * (0.55 + 0.45 * uSunColor), uSky, 0.35 * fresnel) + vec3(0.06) * vWave;
    float d = length(vWorld - uCamPos);
    float haze = 1.0 - exp(-d * uFogDensity);
    fragColor = vec4(mix(c, uSky, haze * haze), mix(vColor.a, 1.0, fresnel * 0.5));
}
)";

// Only the first texture coordinate is passed on; the fragment stage uses it as the fade towards
// the rim.
const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
out float vEdge;
out vec4 vColor;
void main() {
    vEdge = aUv.x;
    vColor = iColor;
    gl_Position = uViewProj * (iModel * vec4(aPos, 1.0));
}
)";

// Full strength up to an edge value of 0.35, then a smooth fade to nothing at 1; halfway, at
// 0.675, half the alpha is left. There is no fog or lighting here, which is why draw() sets just
// the matrix for this program.
const char* kShadowFragment = R"(#version 330 core
in float vEdge;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float a = vColor.a * (1.0 - smoothstep(0.35, 1.0, vEdge));
    fragColor = vec4(vColor.rgb, a);
}
)";

}  // namespace

// Releases the GL objects created here, but not m_textures, which is only borrowed. The zero tests
// let it run after an init() that failed before any buffer was made.
SceneRenderer::~SceneRenderer() {
    auto drop = [](GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        m = {};
    };
    for (auto& m : m_meshes) drop(m);
    for (auto& [k, t] : m_terrains) drop(t.mesh);
    if (m_instanceVbo) glDeleteBuffers(1, &m_instanceVbo);
    for (auto& [k, g] : m_models) {
        for (auto& p : g.primitives) drop(p.mesh);
        if (!g.textures.empty()) glDeleteTextures(GLsizei(g.textures.size()), g.textures.data());
    }
    if (m_skinInstanceVbo) glDeleteBuffers(1, &m_skinInstanceVbo);
    if (m_jointBuffer) glDeleteBuffers(1, &m_jointBuffer);
    if (m_jointTexture) glDeleteTextures(1, &m_jointTexture);
}

// Stops at the first program that does not build, leaving that program's message in `error`.
// `textures` is kept by pointer and has to outlive the drawing.
bool SceneRenderer::init(TextureCache& textures, std::string& error) {
    m_textures = &textures;
    if (!m_lit.build(kLitVertex, kLitFragment, error)) return false;
    if (!m_water.build(kWaterVertex, kWaterFragment, error)) return false;
    if (!m_shadow.build(kShadowVertex, kShadowFragment, error)) return false;
    if (!m_skinned.build(kSkinnedVertex, kLitFragment, error)) return false;
    // These names must exist before uploadMesh() runs: it points the instance attributes into
    // m_instanceVbo, and a core profile does not accept such pointers without a bound buffer.
    glGenBuffers(1, &m_instanceVbo);
    glGenBuffers(1, &m_skinInstanceVbo);
    glGenBuffers(1, &m_jointBuffer);
    glGenTextures(1, &m_jointTexture);
    for (int i = 0; i < int(MeshId::Count); ++i) uploadMesh(m_meshes[std::size_t(i)], makeMesh(MeshId(i)));
    return true;
}

// Fills a mesh and records its vertex layout in the vertex array. A mesh that already has GL names
// keeps them and only gets new contents, which is how a changed terrain is refreshed.
void SceneRenderer::uploadMesh(GpuMesh& m, const MeshData& data) {
    if (!m.vao) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
    }
    // Bound first, because the index buffer binding and the attribute setup below are stored in
    // whichever vertex array is current.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(Vertex)), data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(), GL_STATIC_DRAW);
    const auto stride = GLsizei(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    // The instance attributes read from the shared instance buffer; bindInstances points them.
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    // Divisor 1 advances these once per instance instead of once per vertex. The model matrix
    // takes four locations, 4 to 7, one per column.
    for (GLuint a = 4; a <= 10; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    m.indexCount = GLsizei(data.indices.size());
    bindInstances(m, 0);
    // Unbound so that a later index buffer binding cannot alter this mesh.
    glBindVertexArray(0);
}

// Makes instance 0 of the next draw read record `first` of the shared buffer. OpenGL 3.3 has no
// base-instance draw call, so the start is moved by shifting the attribute pointers: with first =
// 10 every offset grows by ten records. The vertex array stays bound, ready for the draw that
// follows.
void SceneRenderer::bindInstances(GpuMesh& m, std::size_t first) {
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    const auto stride = GLsizei(sizeof(InstanceData));
    const std::size_t base = first * sizeof(InstanceData);
    for (int c = 0; c < 4; ++c)
        glVertexAttribPointer(GLuint(4 + c), 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, model) + std::size_t(c) * sizeof(Vec4)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, uv)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, emission)));
}

// Safe to call on an empty entry, since GL ignores the name 0 on deletion. The reset at the end
// also clears the frame stamp and the source pointer.
void SceneRenderer::dropModel(GpuModel& g) {
    for (auto& p : g.primitives) {
        glDeleteVertexArrays(1, &p.mesh.vao);
        glDeleteBuffers(1, &p.mesh.vbo);
        glDeleteBuffers(1, &p.mesh.ibo);
    }
    if (!g.textures.empty()) glDeleteTextures(GLsizei(g.textures.size()), g.textures.data());
    g = GpuModel{};
}

// Also forgets the cache entries, so a model still in use is uploaded again the next time it is
// drawn.
void SceneRenderer::releaseModels() {
    for (auto& [k, g] : m_models) dropModel(g);
    m_models.clear();
}

// Finds or builds the GL copy of a model. The map is keyed by the asset's address and holds only a
// weak pointer to it, so the cache does not keep a model alive.
SceneRenderer::GpuModel& SceneRenderer::gpuModel(const std::shared_ptr<ModelAsset>& model) {
    GpuModel& g = m_models[model.get()];
    g.frameSeen = m_frame;
    // The address alone proves nothing, as a new asset may sit where a freed one was; the weak
    // pointer has to lead to this very asset as well.
    if (!g.primitives.empty() && g.source.lock() == model) return g;
    // New, or a freed model's address reused: upload afresh.
    dropModel(g);
    // Set again because dropModel() has just replaced the whole entry.
    g.frameSeen = m_frame;
    g.source = model;
    const ModelAsset& m = *model;
    for (const ModelImage& img : m.images) {
        int w = 0, h = 0, n = 0;
        // The final 4 asks for RGBA whatever the file holds, so the channel count in n is not
        // needed.
        unsigned char* px = stbi_load_from_memory(img.png.data(), int(img.png.size()), &w, &h, &n, 4);
        // An image that does not decode still takes its place in the list, because materials pick
        // their texture by image index.
        g.textures.push_back(px ? TextureCache::upload(px, w, h) : 0);  // 0 draws plain white
        if (px) stbi_image_free(px);
    }
    // A joint block is read as the first skin's joints followed by one matrix per node that has a
    // mesh, in node order.
    const std::uint32_t skinJoints = m.skins.empty() ? 0 : std::uint32_t(m.skins[0].joints.size());
    int meshNode = 0;
    for (std::size_t n = 0; n < m.nodes.size(); ++n) {
        const ModelNode& node = m.nodes[n];
        if (node.mesh < 0) continue;
        // Each node with a mesh uses up a slot, even if its primitives turn out to be skinned.
        // With 20 joints the first such node reads slot 20 and the second slot 21; whoever fills
        // the joint block has to count the same way.
        const int slot = int(skinJoints) + meshNode++;
        for (const ModelPrimitive& prim : m.meshes[std::size_t(node.mesh)].primitives) {
            GpuPrimitive gp;
            gp.node = int(n);
            // -1 tells the shader to blend by joint weights. That is limited to the model's first
            // skin, the one whose joints lead the block; everything else moves rigidly with its
            // node's matrix.
            gp.rigidSlot = prim.skinned && node.skin == 0 ? -1 : slot;
            if (prim.material >= 0) {
                const ModelMaterial& mat = m.materials[std::size_t(prim.material)];
                gp.color = mat.baseColor;
                // May be 0 when the image did not decode; drawSkinned() then falls back to white.
                if (mat.image >= 0) gp.texture = g.textures[std::size_t(mat.image)];
            }
            GpuMesh& gm = gp.mesh;
            glGenVertexArrays(1, &gm.vao);
            glGenBuffers(1, &gm.vbo);
            glGenBuffers(1, &gm.ibo);
            // From here to the unbinding below, the vertex array records the buffers and
            // attributes of this one primitive.
            glBindVertexArray(gm.vao);
            glBindBuffer(GL_ARRAY_BUFFER, gm.vbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(prim.vertices.size() * sizeof(ModelVertex)), prim.vertices.data(),
                         GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(prim.indices.size() * sizeof(std::uint32_t)),
                         prim.indices.data(), GL_STATIC_DRAW);
            const auto stride = GLsizei(sizeof(ModelVertex));
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ModelVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ModelVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ModelVertex, uv)));
            glEnableVertexAttribArray(11);
            // Not normalised: joint number 17 reaches the shader as 17.0, and int() there turns it
            // back into an index.
            glVertexAttribPointer(11, 4, GL_UNSIGNED_SHORT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(ModelVertex, joints)));
            glEnableVertexAttribArray(12);
            glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ModelVertex, weights)));
            glBindBuffer(GL_ARRAY_BUFFER, m_skinInstanceVbo);
            // Only switched on and set to advance per instance here; drawSkinned() points them
            // before every draw, since the offset depends on the batch. Locations 9 and 10 are
            // left out because the skinned program does not read them.
            for (GLuint a : {4u, 5u, 6u, 7u, 8u, 13u}) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
            gm.indexCount = GLsizei(prim.indices.size());
            glBindVertexArray(0);
            g.primitives.push_back(gp);
        }
    }
    return g;
}

// Draws the model-file batches and returns the number of draw calls, which is the sum of the
// primitives of each batch with instances, however many instances there are. It expects the depth
// and culling state set by draw(), and leaves texture unit 0 active.
int SceneRenderer::drawSkinned(const DrawList& list, const Mat4& viewProj) {
    // Every batch's instances in one buffer and every instance's joint block in one texture
    // buffer; each batch draws each primitive once, instanced.
    std::vector<SkinnedInstanceGpu> instances;
    std::vector<std::size_t> firstInstance;
    std::size_t joints = 0;
    for (const SkinnedBatch& b : list.skinned) joints += b.joints.size();
    std::vector<Mat4> allJoints;
    allJoints.reserve(joints);
    for (const SkinnedBatch& b : list.skinned) {
        // Recorded for empty batches too, so the index stays in step with list.skinned in the loop
        // below.
        firstInstance.push_back(instances.size());
        // An instance's firstJoint counts from its own batch's joints; adding the joints already
        // gathered makes it an index into the common buffer. After a batch with 50 joints, a
        // firstJoint of 25 becomes 75.
        const auto base = float(allJoints.size());
        for (const SkinnedInstance& i : b.instances) instances.push_back({i.model, i.color, base + float(i.firstJoint), {0, 0, 0}});
        allJoints.insert(allJoints.end(), b.joints.begin(), b.joints.end());
    }
    // Returns before any GL state is touched.
    if (instances.empty()) return 0;
    glBindBuffer(GL_ARRAY_BUFFER, m_skinInstanceVbo);
    // Grows by half as much again, to at least 256 records, and never shrinks: 400 instances
    // reserve room for 600, 100 for 256.
    if (instances.size() > m_skinInstanceCapacity) m_skinInstanceCapacity = std::max<std::size_t>(instances.size() * 3 / 2, 256);
    // Fresh storage every frame, so the upload need not wait for draws still reading the old
    // contents.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_skinInstanceCapacity * sizeof(SkinnedInstanceGpu)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(instances.size() * sizeof(SkinnedInstanceGpu)), instances.data());
    glBindBuffer(GL_TEXTURE_BUFFER, m_jointBuffer);
    if (allJoints.size() > m_jointCapacity) m_jointCapacity = std::max<std::size_t>(allJoints.size() * 3 / 2, 1024);
    glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(m_jointCapacity * sizeof(Mat4)), nullptr, GL_STREAM_DRAW);
    if (!allJoints.empty())
        glBufferSubData(GL_TEXTURE_BUFFER, 0, GLsizeiptr(allJoints.size() * sizeof(Mat4)), allJoints.data());
    // The joints live on unit 1, leaving unit 0 to the colour textures. Two samplers of different
    // types may not use the same unit in one draw.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_BUFFER, m_jointTexture);
    // RGBA32F makes one texel of four floats, so a matrix spans four texels, matching the i * 4 in
    // the shader's joint().
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, m_jointBuffer);
    // Back to unit 0 before the loop, where textures are bound and perhaps uploaded.
    glActiveTexture(GL_TEXTURE0);

    setCommonUniforms(m_skinned, list, viewProj);
    glUniform1i(m_skinned.uniform("uJoints"), 1);
    const GLint rigid = m_skinned.uniform("uRigid"), matColor = m_skinned.uniform("uMatColor");
    int calls = 0;
    for (std::size_t bi = 0; bi < list.skinned.size(); ++bi) {
        const SkinnedBatch& b = list.skinned[bi];
        if (b.instances.empty()) continue;
        // A first sight of the model uploads it right here, which changes the bound vertex array
        // and array buffer; both are therefore bound again for each primitive.
        GpuModel& g = gpuModel(b.model);
        const std::size_t base = firstInstance[bi] * sizeof(SkinnedInstanceGpu);
        const auto stride = GLsizei(sizeof(SkinnedInstanceGpu));
        // A renderer's material texture (a skin) replaces the model's own.
        const GLuint skin = b.texture.empty() ? 0 : m_textures->get(b.texture);
        for (GpuPrimitive& p : g.primitives) {
            glBindVertexArray(p.mesh.vao);
            glBindBuffer(GL_ARRAY_BUFFER, m_skinInstanceVbo);
            for (int c = 0; c < 4; ++c)
                glVertexAttribPointer(GLuint(4 + c), 4, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<void*>(base + offsetof(SkinnedInstanceGpu, model) + std::size_t(c) * sizeof(Vec4)));
            glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(SkinnedInstanceGpu, color)));
            glVertexAttribPointer(13, 1, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + offsetof(SkinnedInstanceGpu, firstJoint)));
            glUniform1i(rigid, p.rigidSlot);
            glUniform4fv(matColor, 1, glm::value_ptr(p.color));
            // Falls through three choices, with 0 meaning none: the batch's texture, the
            // primitive's own, then plain white, which leaves just the material colour and tint.
            glBindTexture(GL_TEXTURE_2D, skin ? skin : (p.texture ? p.texture : m_textures->white()));
            glDrawElementsInstanced(GL_TRIANGLES, p.mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(b.instances.size()));
            ++calls;
        }
    }
    glBindVertexArray(0);
    return calls;
}

// Returns the terrain's mesh, building it on first use and again whenever its version differs from
// the uploaded one. The caller must rule out a null terrain and fewer than two samples per side,
// because the spacing below divides by n - 1.
GpuMesh& SceneRenderer::terrainMesh(const TerrainDraw& t) {
    // Index in the upper half, generation in the lower, so a terrain that reuses an index under a
    // new generation gets its own entry.
    std::uint64_t key = (std::uint64_t(t.handle.index) << 32) | t.handle.generation;
    CachedTerrain& c = m_terrains[key];
    c.frameSeen = m_frame;
    if (!c.mesh.vao || c.version != t.version) {
        const Terrain& tr = *t.terrain;
        const int n = tr.samplesPerSide();
        std::vector<Color> colours = tr.sampleColours();
        // n samples span n - 1 cells: 65 samples over 64 m lie 1 m apart.
        MeshData data = makeHeightGrid(tr.samples(), n, n, Vec2(tr.size.x / float(n - 1), tr.size.z / float(n - 1)), &colours);
        // Texture coordinates repeat every 4 m, so a texture keeps its scale on any field.
        for (Vertex& v : data.vertices) v.uv = Vec2(v.position.x, v.position.z) * 0.25f;
        uploadMesh(c.mesh, data);
        c.version = t.version;
    }
    return c.mesh;
}

// Makes p the current program and sets the values the scene programs share. Not every program has
// all of them; a missing name gives location -1, which glUniform ignores, so the water and lit
// programs can both go through here.
void SceneRenderer::setCommonUniforms(const Program& p, const DrawList& list, const Mat4& viewProj) {
    p.use();
    glUniformMatrix4fv(p.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(p.uniform("uSunDir"), 1, glm::value_ptr(list.sun.direction));
    glUniform3fv(p.uniform("uSunColor"), 1, glm::value_ptr(Vec3(list.sun.color)));
    glUniform3fv(p.uniform("uAmbient"), 1, glm::value_ptr(Vec3(list.sun.ambient)));
    glUniform3fv(p.uniform("uSky"), 1, glm::value_ptr(Vec3(list.sun.sky)));
    glUniform3fv(p.uniform("uCamPos"), 1, glm::value_ptr(list.camera.position));
    // Ties the fog to the far plane: at that distance the squared haze is about 0.79, at half of
    // it about 0.45. The lower bound of 1 prevents a division by zero.
    glUniform1f(p.uniform("uFogDensity"), 2.2f / std::max(list.camera.farClip, 1.0f));
    glUniform1f(p.uniform("uTime"), list.time);
    glUniform1i(p.uniform("uTex"), 0);
}

// Renders into whichever framebuffer is bound, so an offscreen target has to be bound beforehand
// and its size passed in.
int SceneRenderer::draw(const DrawList& list, int width, int height) {
    // Advanced first, since the caches stamp what they use with this number and the clean-up at
    // the end compares against it.
    ++m_frame;
    int calls = 0;
    glViewport(0, 0, width, height);
    const Color sky = list.sun.sky;
    // The same colour the fog fades to, so distant surfaces melt into the background.
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The view mirrors the game's left-handed frame, which turns front faces clockwise.
    glFrontFace(GL_CW);

    const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
    const Mat4 viewProj = projectionMatrix(list.camera, aspect) * viewMatrix(list.camera);

    // All instances of the frame go up in one buffer; each batch draws from its own range.
    m_staging.clear();
    // Start of each batch's range in the staging list, kept because the records are uploaded
    // together before the first draw. Batches of 3, 5 and 2 instances start at 0, 3 and 8.
    std::vector<std::size_t> first(list.batches.size());
    for (std::size_t b = 0; b < list.batches.size(); ++b) {
        first[b] = m_staging.size();
        m_staging.insert(m_staging.end(), list.batches[b].instances.begin(), list.batches[b].instances.end());
    }
    const std::size_t terrainFirst = m_staging.size();
    // One record per terrain, even for those skipped when drawing, so terrainFirst + i fits
    // list.terrains[i].
    for (const TerrainDraw& t : list.terrains) {
        InstanceData d;
        d.model = t.model;
        d.color = t.tint;
        d.uv = t.uv;
        m_staging.push_back(d);
    }
    const std::size_t waterFirst = m_staging.size();
    m_staging.insert(m_staging.end(), list.water.instances.begin(), list.water.instances.end());
    const std::size_t shadowFirst = m_staging.size();
    m_staging.insert(m_staging.end(), list.shadows.instances.begin(), list.shadows.instances.end());

    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    const std::size_t bytes = m_staging.size() * sizeof(InstanceData);
    if (m_staging.size() > m_instanceCapacity) {
        // Half as much again as needed, at least 1024 records, so a slowly growing scene does not
        // raise the capacity every frame.
        m_instanceCapacity = std::max<std::size_t>(m_staging.size() * 3 / 2, 1024);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_instanceCapacity * sizeof(InstanceData)), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan last frame's storage so the driver need not wait for it.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_instanceCapacity * sizeof(InstanceData)), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), m_staging.data());

    setCommonUniforms(m_lit, list, viewProj);
    glActiveTexture(GL_TEXTURE0);
    for (std::size_t i = 0; i < list.terrains.size(); ++i) {
        const TerrainDraw& t = list.terrains[i];
        // A grid needs two samples per side to have a single cell, and terrainMesh() divides by
        // the number of cells.
        if (!t.terrain || t.terrain->samplesPerSide() < 2) continue;
        GpuMesh& m = terrainMesh(t);
        bindInstances(m, terrainFirst + i);
        glBindTexture(GL_TEXTURE_2D, m_textures->get(t.texture));
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, 1);
        ++calls;
    }
    for (std::size_t b = 0; b < list.batches.size(); ++b) {
        const DrawBatch& batch = list.batches[b];
        if (batch.instances.empty()) continue;
        GpuMesh& m = m_meshes[std::size_t(batch.mesh)];
        bindInstances(m, first[b]);
        glBindTexture(GL_TEXTURE_2D, m_textures->get(batch.texture));
        // Planes are seen from both sides.
        if (batch.mesh == MeshId::Plane) glDisable(GL_CULL_FACE);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(batch.instances.size()));
        // Restored at once, since the batches after it and the skinned models rely on culling.
        if (batch.mesh == MeshId::Plane) glEnable(GL_CULL_FACE);
        ++calls;
    }

    // Drawn while blending is off and depth writes are on, so shadows and water are tested against
    // the models' depth too. This switches the program, which the steps below do again for
    // themselves.
    calls += drawSkinned(list, viewProj);

    // See-through surfaces last, without writing depth.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, so solid things hide these surfaces, but they do not hide one
    // another.
    glDepthMask(GL_FALSE);
    if (!list.shadows.instances.empty()) {
        m_shadow.use();
        glUniformMatrix4fv(m_shadow.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pulls the discs slightly towards the viewer in depth, so they win over the ground they
        // lie on instead of flickering with it.
        glPolygonOffset(-1, -1);
        GpuMesh& m = m_meshes[std::size_t(MeshId::Disc)];
        bindInstances(m, shadowFirst);
        glDisable(GL_CULL_FACE);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(list.shadows.instances.size()));
        glDisable(GL_POLYGON_OFFSET_FILL);
        ++calls;
    }
    // After the shadows, so water blends over the shadows beneath it.
    if (!list.water.instances.empty()) {
        setCommonUniforms(m_water, list, viewProj);
        GpuMesh& m = m_meshes[std::size_t(MeshId::Plane)];
        bindInstances(m, waterFirst);
        glDisable(GL_CULL_FACE);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(list.water.instances.size()));
        ++calls;
    }
    // glClear obeys the depth mask; left off, it would keep the next frame's clear from resetting
    // the depth buffer. Blending and culling are switched off for whatever is drawn next.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);

    // Models not drawn for a while give their buffers back.
    for (auto it = m_models.begin(); it != m_models.end();) {
        // More than 600 frames unseen is about ten seconds at 60 fps. An asset that no longer
        // exists goes at once, as nothing can ask for it again.
        if (m_frame - it->second.frameSeen > 600 || it->second.source.expired()) {
            dropModel(it->second);
            // erase() returns the next entry, so the iterator is advanced only in the other
            // branch.
            it = m_models.erase(it);
        } else {
            ++it;
        }
    }
    // Terrains not seen for a while (their scene is gone) give their buffers back.
    for (auto it = m_terrains.begin(); it != m_terrains.end();) {
        // About two seconds at 60 fps. A terrain that comes back later is simply built again by
        // terrainMesh().
        if (m_frame - it->second.frameSeen > 120) {
            GpuMesh& m = it->second.mesh;
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
            it = m_terrains.erase(it);
        } else {
            ++it;
        }
    }
    return calls;
}

}  // namespace pw::gl
