/*
 * Lets the 3D view be drawn into a smaller offscreen framebuffer and stretched over the window.
 * Each frame calls begin(), draws the view at the size it returns, then calls finish() before
 * anything meant for full resolution. The target is kept between frames and rebuilt only when the
 * wanted size changes.
 */
#include "app/render/render_scale.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace pw::gl {

PixelSize scaledViewSize(PixelSize window, float scale) {
    // A negated range test, because NaN fails every comparison and so lands here too.
    if (!(scale >= 0.5f && scale <= 1.0f)) scale = 1.0f;
    // 1281 x 720 at 0.75 gives 961 x 540: 960.75 is rounded to the nearest pixel.
    auto side = [scale](int n) { return std::max(1, int(std::lround(double(std::max(n, 1)) * double(scale)))); };
    return {side(window.width), side(window.height)};
}

ScaledTarget::~ScaledTarget() { release(); }

void ScaledTarget::release() {
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
    if (m_colour) glDeleteRenderbuffers(1, &m_colour);
    if (m_depth) glDeleteRenderbuffers(1, &m_depth);
    m_fbo = m_colour = m_depth = 0;
    m_size = {};
}

PixelSize ScaledTarget::begin(PixelSize window, float scale) {
    m_active = false;
    const PixelSize want = scaledViewSize(window, scale);
    // m_active stays false on this path, so finish() has nothing to stretch and returns at once.
    if (m_failed || (want.width >= window.width && want.height >= window.height)) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return window;
    }
    if (!m_fbo || !(m_size == want)) {
        release();
        glGenFramebuffers(1, &m_fbo);
        glGenRenderbuffers(1, &m_colour);
        glGenRenderbuffers(1, &m_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, want.width, want.height);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, want.width, want.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log::warn("render", "the scaled view's target is refused by the driver; drawing at the window's size");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            release();
            // Never reset, so later frames skip both the attempt and the warning.
            m_failed = true;
            return window;
        }
        m_size = want;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    m_active = true;
    return m_size;
}

void ScaledTarget::finish(PixelSize window) {
    if (!m_active) return;
    m_active = false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Colour only: the window needs no depth from the view, and GL allows linear filtering for
    // colour blits alone.
    glBlitFramebuffer(0, 0, m_size.width, m_size.height, 0, 0, window.width, window.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The viewport is not part of the framebuffer binding, so one set for the smaller view would
    // carry over to the window.
    glViewport(0, 0, window.width, window.height);
}

}  // namespace pw::gl
