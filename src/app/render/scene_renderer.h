// SceneRenderer: draws a DrawList with OpenGL 3.3 core: one instanced draw per (mesh, texture)
// batch, one per primitive of each model file's batch (skinned on the GPU: every instance's
// joint matrices sit in one texture buffer, at most 4 weights per vertex), the terrains, the
// water and the blob shadows, lit by the sun with distance haze.
#pragma once
#include <epoxy/gl.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/render/gl_program.h"
#include "app/render/texture_cache.h"
#include "platform/render/render_world.h"

namespace pw::gl {

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // False with `error` when the shaders do not build.
    bool init(TextureCache& textures, std::string& error);
    // Draws into the bound framebuffer of the given size; returns the draw calls issued.
    int draw(const DrawList& list, int width, int height);
    // Puts a model file's meshes and images on the GPU now (else done on its first draw): its
    // images decoded, its vertex and index buffers filled, as a draw would.
    void uploadModel(const std::shared_ptr<ModelAsset>& model) { gpuModel(model); }
    // Frees every model file's GPU copy; each uploads afresh on its next draw.
    void releaseModels();

private:
    void uploadMesh(GpuMesh& m, const MeshData& data);
    void bindInstances(GpuMesh& m, std::size_t firstInstance);
    GpuMesh& terrainMesh(const TerrainDraw& t);
    void setCommonUniforms(const Program& p, const DrawList& list, const Mat4& viewProj);
    // A model file's primitives on the GPU, uploaded on first use (its images decoded then).
    struct GpuPrimitive {
        GpuMesh mesh;
        int node = 0;        // the mesh node that draws it
        int rigidSlot = -1;  // its node's matrix in the joint block when drawn without a skin
        Color color{1, 1, 1, 1};
        GLuint texture = 0;  // 0: plain white
    };
    struct GpuModel {
        std::weak_ptr<ModelAsset> source;
        std::vector<GpuPrimitive> primitives;
        std::vector<GLuint> textures;
        int frameSeen = 0;
    };
    GpuModel& gpuModel(const std::shared_ptr<ModelAsset>& model);
    void dropModel(GpuModel& g);
    int drawSkinned(const DrawList& list, const Mat4& viewProj);

    TextureCache* m_textures = nullptr;
    Program m_lit, m_water, m_shadow, m_skinned;
    std::unordered_map<const ModelAsset*, GpuModel> m_models;
    GLuint m_skinInstanceVbo = 0, m_jointBuffer = 0, m_jointTexture = 0;
    std::size_t m_skinInstanceCapacity = 0, m_jointCapacity = 0;
    std::array<GpuMesh, std::size_t(MeshId::Count)> m_meshes{};
    GLuint m_instanceVbo = 0;
    std::size_t m_instanceCapacity = 0;
    std::vector<InstanceData> m_staging;
    struct CachedTerrain {
        GpuMesh mesh;
        std::uint64_t version = 0;
        int frameSeen = 0;
    };
    std::unordered_map<std::uint64_t, CachedTerrain> m_terrains;
    int m_frame = 0;
};

}  // namespace pw::gl
