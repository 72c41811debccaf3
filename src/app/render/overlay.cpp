#include "app/render/overlay.h"

#include <imgui.h>

namespace pw::gl {

namespace {
void accumulate(FrameStats& into, const FrameStats& s) {
    into.frameMs += s.frameMs;
    into.simMs += s.simMs;
    into.frontEndMs += s.frontEndMs;
    into.submitMs += s.submitMs;
    into.drawListMs += s.drawListMs;
    into.uiMs += s.uiMs;
}
}  // namespace

void StatsAverager::add(const FrameStats& s) {
    accumulate(m_sum, s);
    accumulate(m_all, s);
    ++m_count;
    ++m_total;
    // Counts are the latest frame's; times are averaged.
    m_avg.drawCalls3d = s.drawCalls3d;
    m_avg.drawCallsUi = s.drawCallsUi;
    m_avg.objects = s.objects;
    m_avg.renderers = s.renderers;
    m_avg.culled = s.culled;
    m_avg.instances = s.instances;
    m_avg.paused = s.paused;
    if (m_count >= 30) {
        m_avg.frameMs = m_sum.frameMs / m_count;
        m_avg.simMs = m_sum.simMs / m_count;
        m_avg.frontEndMs = m_sum.frontEndMs / m_count;
        m_avg.submitMs = m_sum.submitMs / m_count;
        m_avg.drawListMs = m_sum.drawListMs / m_count;
        m_avg.uiMs = m_sum.uiMs / m_count;
        m_sum = {};
        m_count = 0;
    }
}

FrameStats StatsAverager::overall() const {
    FrameStats s = m_avg;
    if (m_total > 0) {
        s.frameMs = m_all.frameMs / double(m_total);
        s.simMs = m_all.simMs / double(m_total);
        s.frontEndMs = m_all.frontEndMs / double(m_total);
        s.submitMs = m_all.submitMs / double(m_total);
        s.drawListMs = m_all.drawListMs / double(m_total);
        s.uiMs = m_all.uiMs / double(m_total);
    }
    return s;
}

void drawOverlay(const FrameStats& s, float uiScale) {
    // Bottom centre: the HUD keeps its score, map and counters at the top and its controls in
    // the bottom corners, so the figures cover none of it.
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y - 10 * uiScale),
                            ImGuiCond_Always, ImVec2(0.5f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                             ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
    if (ImGui::Begin("##overlay", nullptr, flags)) {
        ImGui::Text("frame %.2f ms (%.0f fps)%s", s.frameMs, s.frameMs > 0 ? 1000.0 / s.frameMs : 0.0, s.paused ? "  PAUSED" : "");
        ImGui::Text("simulation %.3f ms/frame", s.simMs);
        ImGui::Text("front end %.3f ms/frame (CPU, outside GL): draw list %.3f, UI %.3f", s.frontEndMs, s.drawListMs, s.uiMs);
        ImGui::Text("GL submit + swap %.2f ms", s.submitMs);
        ImGui::Text("draw calls %d (3D %d, UI %d)", s.drawCalls3d + s.drawCallsUi, s.drawCalls3d, s.drawCallsUi);
        ImGui::Text("objects %zu, renderers %d (%d culled), instances %zu", s.objects, s.renderers, s.culled, s.instances);
    }
    ImGui::End();
}

}  // namespace pw::gl
