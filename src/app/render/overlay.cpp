/*
 * Smooths per-frame figures and prints them in a small Dear ImGui window. StatsAverager::add feeds
 * two sums: one restarts every 30 frames and yields the average on show, the other runs on for
 * overall(). drawOverlay prints one set of figures and, given a FrameTimings, adds subsystem means
 * and a frame-time graph below; it has to be called inside an ImGui frame.
 */
#include "app/render/overlay.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/core/frame_timing.h"

namespace pw::gl {

namespace {
// Times only; the counts stay zero in both sums. A new time field has to be added here, in add()
// and in overall().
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
    // Published once per 30 frames, half a second at 60 fps, then held until the next window is
    // full. Thirty frames adding up to 480 ms read as 16 ms; during the first 29 frames of a run
    // the times still read 0.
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

// Starts from m_avg, so the counts and the pause flag are the latest frame's, then replaces the
// times with whole-run means, which include the frames of a window not yet full.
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

namespace {
// Seconds the subsystem means cover, and the frame-time graph.
constexpr double kTimingSeconds = 2.0;
constexpr double kGraphSeconds = 5.0;

void drawTimings(const FrameTimings& timings, float uiScale) {
    const FrameTimings::Summary sum = timings.summary(kTimingSeconds);
    ImGui::Separator();
    ImGui::Text("CPU ms/frame, last %.0f s (%d frames):", kTimingSeconds, sum.frames);
    for (std::size_t i = 0; i < kSubsystemCount; i += 2)
        ImGui::Text("  %-10s %6.3f   %-10s %6.3f", subsystemName(Subsystem(i)), sum.meanMs[i],
                    subsystemName(Subsystem(i + 1)), sum.meanMs[i + 1]);
    std::vector<FrameSample> samples;
    std::vector<float> frameMs;
    timings.recent(kGraphSeconds, samples);
    frameMs.reserve(samples.size());
    for (const FrameSample& f : samples) frameMs.push_back(f.frameMs);
    // On an empty range max_element returns end(), which must not be dereferenced, so no samples
    // means a worst time of 0.
    const float worst = frameMs.empty() ? 0.0f : *std::max_element(frameMs.begin(), frameMs.end());
    // Scaled to at least two 60 Hz frames, so a steady game reads as a low flat line.
    const float top = std::max(worst, 33.3f);
    char label[64];
    std::snprintf(label, sizeof label, "worst %.1f ms", worst);
    // Text after ## serves only as the ImGui id, so nothing is printed beside the graph; the worst
    // time is drawn over it.
    ImGui::PlotLines("##frametimes", frameMs.data(), int(frameMs.size()), 0, label, 0.0f, top,
                     ImVec2(320 * uiScale, 60 * uiScale));
    ImGui::Text("frame times, last %.0f s (top %.1f ms)", kGraphSeconds, top);
}
}  // namespace

void drawOverlay(const FrameStats& s, float uiScale, const FrameTimings* timings) {
    // Bottom centre: the HUD keeps its score, map and counters at the top and its controls in
    // the bottom corners, so the figures cover none of it.
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot (0.5, 1) pins the window's bottom centre to this point, so it grows upwards as
    // lines are added.
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y - 10 * uiScale),
                            ImGuiCond_Always, ImVec2(0.5f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                             ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
    if (ImGui::Begin("##overlay", nullptr, flags)) {
        // A mean of 16.67 ms reads as 60 fps; the test avoids a division by zero before the first
        // average is ready.
        ImGui::Text("frame %.2f ms (%.0f fps)%s", s.frameMs, s.frameMs > 0 ? 1000.0 / s.frameMs : 0.0, s.paused ? "  PAUSED" : "");
        ImGui::Text("simulation %.3f ms/frame", s.simMs);
        ImGui::Text("front end %.3f ms/frame (CPU, outside GL): draw list %.3f, UI %.3f", s.frontEndMs, s.drawListMs, s.uiMs);
        ImGui::Text("GL submit + swap %.2f ms", s.submitMs);
        ImGui::Text("draw calls %d (3D %d, UI %d)", s.drawCalls3d + s.drawCallsUi, s.drawCalls3d, s.drawCallsUi);
        ImGui::Text("objects %zu, renderers %d (%d culled), instances %zu", s.objects, s.renderers, s.culled, s.instances);
        if (timings) drawTimings(*timings, uiScale);
    }
    // ImGui wants End() whatever Begin() returned, so it stays outside the if.
    ImGui::End();
}

}  // namespace pw::gl
