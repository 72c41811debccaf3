/*
 * Draws the ad network's current ads into the given ImGui draw list and reports clicks on them
 * straight back to the network. Nothing is kept between calls: visibility, position and remaining
 * time are read afresh from AdNetwork each time. Mouse input comes from ImGui, so drawAds has to
 * run inside an ImGui frame.
 */
#include "app/render/ad_overlay.h"

#include <cmath>
#include <string>

#include "platform/sdk/ad_network.h"

namespace pw::gl {

namespace {

// True only in the frame the left button goes down, so holding it does not click again. The right
// and bottom edges are outside the area.
bool clickedIn(const ImVec2& a, const ImVec2& b) {
    if (!ImGui::IsMouseClicked(0)) return false;
    ImVec2 m = ImGui::GetIO().MousePos;
    return m.x >= a.x && m.x < b.x && m.y >= a.y && m.y < b.y;
}

// AddText takes the top left corner, so the text is measured at the same size and moved back by
// half: 200 wide around x 960 starts at 860.
void centredText(ImDrawList* dl, ImFont* f, float px, ImVec2 centre, ImU32 col, const std::string& s) {
    ImVec2 sz = f->CalcTextSizeA(px, FLT_MAX, 0, s.c_str());
    dl->AddText(f, px, ImVec2(centre.x - sz.x * 0.5f, centre.y - sz.y * 0.5f), col, s.c_str());
}

}  // namespace

void drawAds(AdNetwork& ads, ImDrawList* dl, Vec2 screen, const UiFonts& fonts) {
    ImFont* font = fonts.regular ? fonts.regular : ImGui::GetFont();
    ImFont* bold = fonts.bold ? fonts.bold : font;
    const float unit = screen.y / 1080.0f;  // sizes as on a 1080-line screen

    // Banners first: a full-screen ad covers them.
    for (const AdNetwork::View& v : ads.views()) {
        if (!v.visible || !v.loaded) continue;
        const bool rect = v.format == AdFormat::MRec;
        // At 1080 lines a banner is 873.6 by 108 and a medium rectangle 360 by 300.
        const float w = (rect ? 300.0f : 728.0f) * unit * 1.2f, h = (rect ? 250.0f : 90.0f) * unit * 1.2f;
        const int col = int(v.position) % 3, row = int(v.position) / 3;
        // Positions: TopLeft .. BottomRight in rows of three (Centered, CenterLeft and
        // CenterRight make the middle row in that order).
        float x = col == 0 ? 0 : col == 1 ? (screen.x - w) * 0.5f : screen.x - w;
        // The middle row is not stored left to right, so the column from the remainder does not
        // hold there and x is set by name; the row, and with it y, still does.
        if (v.position == AdViewPosition::Centered) x = (screen.x - w) * 0.5f;
        if (v.position == AdViewPosition::CenterLeft) x = 0;
        if (v.position == AdViewPosition::CenterRight) x = screen.x - w;
        float y = row == 0 ? 0 : row == 1 ? (screen.y - h) * 0.5f : screen.y - h;
        ImVec2 a(x, y), b(x + w, y + h);
        dl->AddRectFilled(a, b, IM_COL32(250, 250, 245, 240));
        dl->AddRect(a, b, IM_COL32(120, 120, 120, 255));
        centredText(dl, bold, 30 * unit, ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f), IM_COL32(40, 40, 40, 255),
                    rect ? "Advertisement" : "Advertisement - tap to learn more");
        if (clickedIn(a, b)) ads.clickView(v.adUnitId);
    }

    const auto& showing = ads.showing();
    if (!showing) return;
    ImVec2 full(screen.x, screen.y);
    dl->AddRectFilled(ImVec2(0, 0), full, IM_COL32(12, 14, 20, 250));
    const bool rewarded = showing->format == AdFormat::Rewarded || showing->format == AdFormat::RewardedInterstitial;
    centredText(dl, bold, 64 * unit, ImVec2(full.x * 0.5f, full.y * 0.42f), IM_COL32(255, 255, 255, 255),
                rewarded ? "Rewarded video" : "Advertisement");
    // Rounded up, so 4.2 s left shows 5, and 0 appears only when the time has run out.
    const int left = int(std::ceil(std::max(0.0f, showing->remaining)));
    centredText(dl, font, 36 * unit, ImVec2(full.x * 0.5f, full.y * 0.54f), IM_COL32(200, 205, 215, 255),
                rewarded ? "Reward in " + std::to_string(left) + " s" : "Closes in " + std::to_string(left) + " s");
    // Progress along the bottom.
    float done = showing->length > 0 ? 1.0f - showing->remaining / showing->length : 1.0f;
    // With 7.5 s left of 30 the bar covers three quarters of the width; an ad without a length
    // shows it full.
    dl->AddRectFilled(ImVec2(0, full.y - 10 * unit), ImVec2(full.x * std::clamp(done, 0.0f, 1.0f), full.y),
                      IM_COL32(255, 200, 60, 255));
    // The close button, top right; closing a rewarded video early forfeits the reward.
    const float s = 64 * unit;
    // On a 1920 by 1080 screen this square runs from (1832, 24) to (1896, 88). Clicks are tested
    // against the square, not the circle drawn in it.
    ImVec2 ca(full.x - s - 24 * unit, 24 * unit), cb(ca.x + s, ca.y + s);
    dl->AddCircleFilled(ImVec2((ca.x + cb.x) * 0.5f, (ca.y + cb.y) * 0.5f), s * 0.5f, IM_COL32(60, 60, 70, 255));
    centredText(dl, bold, 40 * unit, ImVec2((ca.x + cb.x) * 0.5f, (ca.y + cb.y) * 0.5f), IM_COL32(255, 255, 255, 255), "X");
    // The button lies inside the full-screen area, so it is tested first; otherwise closing would
    // also count as a click on the ad.
    if (clickedIn(ca, cb)) ads.closeAd();
    else if (clickedIn(ImVec2(0, 0), full)) ads.clickAd();
}

}  // namespace pw::gl
