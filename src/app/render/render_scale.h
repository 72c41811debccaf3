// The 3D view drawn at a share of the window's pixels (the "Resolution scale" setting) and
// stretched to the window; the interface is drawn afterwards at the window's full size, so it
// stays sharp. At a scale of 1 the view goes straight to the window.
#pragma once
namespace pw::gl {

struct PixelSize {
    int width = 0, height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The view's size for a window of `window` pixels: `scale` is held to 0.5..1 (anything else,
// NaN included, counts as 1) and neither side drops below one pixel.
PixelSize scaledViewSize(PixelSize window, float scale);

class ScaledTarget {
public:
    ScaledTarget() = default;
    ~ScaledTarget();
    ScaledTarget(const ScaledTarget&) = delete;
    ScaledTarget& operator=(const ScaledTarget&) = delete;

    // Binds where the view is to be drawn and returns its size: the offscreen target when the
    // view is smaller than the window (made or resized as needed), else the window itself. A
    // target the driver refuses falls back to the window, once logged.
    PixelSize begin(PixelSize window, float scale);
    // Stretches the offscreen view over the window and binds the window again.
    void finish(PixelSize window);

private:
    void release();

    unsigned m_fbo = 0, m_colour = 0, m_depth = 0;  // GL names
    PixelSize m_size;
    bool m_active = false;
    bool m_failed = false;  // the driver refused a target: draw to the window from now on
};

}  // namespace pw::gl
