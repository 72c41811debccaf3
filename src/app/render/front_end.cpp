// The window, the frame loop in real time, and the order of drawing: the world, then the screen
// UI, the touch controls and the overlay on top.
//
// Contents: 1. start-up checks  2. fonts  3. the frame loop
#include "app/render/front_end.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include <stb_image.h>

#include "app/render/ad_overlay.h"
#include "app/render/layout_check.h"
#include "app/render/overlay.h"
#include "app/render/render_scale.h"
#include "app/render/scene_renderer.h"
#include "app/render/screenshot.h"
#include "app/render/texture_cache.h"
#include "app/render/ui_drawer.h"
#include "app/render/virtual_pad.h"
#include "app/render/window_events.h"
#include "platform/audio/audio_service.h"
#include "game/preferences.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "platform/core/log.h"
#include "platform/render/render_world.h"
#include "platform/sdk/ad_network.h"
#include "platform/storage/paths.h"
#include "platform/storage/save_notices.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"

namespace pw {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// ---- 1. Start-up checks ---------------------------------------------------------------------

constexpr int kNoDisplay = 3;
constexpr long kWarmUpFrames = 10;

int noDisplay(const char* what, const char* detail) {
    std::fprintf(stderr,
                 "pawprint: %s (%s).\n"
                 "pawprint: to play without a window, run: pawprint --headless [--scene NAME] [--seconds S]\n",
                 what, detail && *detail ? detail : "no details");
    return kNoDisplay;
}

// The X11 / Wayland window class: the desktop entry's StartupWMClass.
constexpr const char* kWindowClass = "Pawprint";

// The window's icon from a PNG of the content; without one the desktop shows its default.
void setWindowIcon(SDL_Window* window, const std::filesystem::path& png) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 4);
    if (!px) {
        log::warn("render", "no window icon: {} does not read", png.string());
        return;
    }
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(px, w, h, 32, 4 * w, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
    stbi_image_free(px);
}

// A short note low in the middle of the window (above where the F3 figures go), over the game's
// own screens.
void drawNote(const std::string& text, float uiScale) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y - 120 * uiScale),
                            ImGuiCond_Always, ImVec2(0.5f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.75f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
    if (ImGui::Begin("##note", nullptr, flags)) ImGui::TextUnformatted(text.c_str());
    ImGui::End();
}

// What a screenshot shows of the layout: whether every text lies inside its panel, from the UI
// model's bounds of the frame in the picture.
void logLayout(Engine& engine, const std::string& file, Vec2 screen) {
    const gl::LayoutReport r = gl::checkTextLayout(engine, screen);
    for (const std::string& p : r.problems) log::warn("ui", "layout of {}: {}", file, p);
    log::info("ui", "layout of {}: {} texts, {} crossing their panels, UI scale {:g}", file, r.texts, r.problems.size(),
              engine.service<UiService>().uiScale());
}

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// SDL's drivers that open no window anyone can see: a run on them would only spin.
bool drawsNowhere(const char* driver) {
    if (!driver) return true;
    const std::string_view d(driver);
    return d == "offscreen" || d == "dummy" || d == "evdev";
}

// What the settings and the wallet say about their files (damaged and set aside, what was
// recovered, not usable) and saving that fails now (a full or read-only disk), in a window on top
// of the game until the player presses OK. False once there is nothing to show or OK was pressed.
bool drawStoreNotices(Engine& engine) {
    std::vector<std::string> notices = engine.wallet().notices();
    for (const std::string& n : engine.settings().notices()) notices.push_back(n);
    for (std::string& n : save_notices::current()) notices.push_back(std::move(n));
    if (notices.empty()) return false;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.3f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(vp->WorkSize.x * 0.6f, 0.0f), ImGuiCond_Always);
    bool open = true;
    ImGui::Begin("Saved data", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    for (const std::string& n : notices) ImGui::TextWrapped("%s", n.c_str());
    if (ImGui::Button("OK")) open = false;
    ImGui::End();
    return open;
}

// ---- 2. Fonts -------------------------------------------------------------------------------

// The UI fonts from the "ui.font" setting: a path to a TrueType file, or the name of a DejaVu
// face ("DejaVuSans", "DejaVuSerif", "DejaVuSansMono"...); bold text uses the face's Bold file
// when there is one. Falls back to ImGui's own font, with one log line.
gl::UiFonts loadFonts(float pixels) {
    ImGuiIO& io = ImGui::GetIO();
    gl::UiFonts fonts;
    fonts.atlasPixels = pixels;
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
    std::string choice = Settings::getString("ui.font", "DejaVuSans");
    std::filesystem::path file = choice;
    if (file.extension() != ".ttf") file = dejavu / (choice + ".ttf");
    std::filesystem::path boldFile = file.parent_path() / (file.stem().string() + "-Bold.ttf");
    std::error_code ec;
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    if (std::filesystem::is_regular_file(file, ec)) fonts.regular = io.Fonts->AddFontFromFileTTF(file.c_str(), pixels, &cfg);
    if (!fonts.regular) {
        log::warn("render", "font \"{}\" not found at {}; using the built-in font (install fonts-dejavu-core)", choice,
                  file.string());
        ImFontConfig def;
        def.SizePixels = pixels;
        fonts.regular = io.Fonts->AddFontDefault(&def);
    }
    if (std::filesystem::is_regular_file(boldFile, ec)) fonts.bold = io.Fonts->AddFontFromFileTTF(boldFile.c_str(), pixels, &cfg);
    if (!fonts.bold) fonts.bold = fonts.regular;
    return fonts;
}

}  // namespace

// ---- 3. The frame loop ----------------------------------------------------------------------

int runWindowed(Engine& engine, const WindowOptions& opts) {
    const bool screenshotRun = !opts.screenshotPath.empty();
    // A screenshot without --frames shows the scene after a second of play.
    const long screenshotFrame = opts.frames < 0 ? 60 : std::max(1L, opts.frames);
    if (opts.width <= 0 || opts.height <= 0) {
        std::fprintf(stderr, "pawprint: the window size must be positive (got %dx%d)\n", opts.width, opts.height);
        return 2;
    }

    // Without a display server named and no driver asked for, SDL would probe its drivers (with
    // their own complaints on stderr) and settle on one that draws nowhere.
    if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY") && !envSet("SDL_VIDEODRIVER"))
        return noDisplay("no display to open a window on: set DISPLAY or WAYLAND_DISPLAY",
                         "neither is set, nor SDL_VIDEODRIVER");
    // The window's class is the desktop entry's StartupWMClass, so the desktop groups the window
    // under the entry and its icon (read when the video subsystem starts).
    ::setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
    SDL_SetHint(SDL_HINT_APP_NAME, "Pawprint");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return noDisplay("no display to open a window on: set DISPLAY or WAYLAND_DISPLAY", SDL_GetError());
    if (const char* driver = SDL_GetCurrentVideoDriver(); drawsNowhere(driver)) {
        const std::string detail = std::string("SDL's video driver \"") + (driver ? driver : "none") +
                                   "\" draws nowhere; unset SDL_VIDEODRIVER or name x11 or wayland";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return noDisplay("no display to open a window on", detail.c_str());
    }
    // Optional: no pads is fine, unless a virtual one is to be played.
    const bool padsUp = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!padsUp && opts.padScript) {
        std::fprintf(stderr, "pawprint: no game controllers for --pad-script: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 2;
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // No high-DPI back buffer: window points and pixels stay the same, as the input kit reads them.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    // Full screen from the flag, else from the player's setting (a window flag wins).
    const bool fullscreen = opts.fullscreen || (!opts.windowedGiven && Settings::getInt(prefs::Fullscreen.key, 0) == 1);
    if (fullscreen && !screenshotRun) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow("Pawprint", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opts.width,
                                          opts.height, flags);
    if (!window) {
        int rc = noDisplay("cannot open a window", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        return rc;
    }
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl || epoxy_gl_version() < 33) {
        std::string why = gl ? "the driver offers OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
                                   std::to_string(epoxy_gl_version() % 10)
                             : SDL_GetError();
        if (gl) SDL_GL_DeleteContext(gl);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        return noDisplay("OpenGL 3.3 core is not available; with Mesa, LIBGL_ALWAYS_SOFTWARE=1 gives a software "
                         "renderer", why.c_str());
    }
    setWindowIcon(window, engine.contentDir() / "textures" / "app_icon.png");
    SDL_GL_MakeCurrent(window, gl);
    // Screenshot runs draw as fast as they can; windows wait for the display unless told not to.
    SDL_GL_SetSwapInterval(opts.vsync && !screenshotRun ? 1 : 0);
    log::info("render", "OpenGL {} ({}), window {}x{}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)), opts.width, opts.height);

    int rc = 0;
    {
        gl::TextureCache textures;
        textures.setFolder(engine.contentDir() / "textures");
        gl::SceneRenderer scene;
        gl::ScaledTarget scaledView;  // the 3D view at the player's resolution scale
        std::string error;
        if (!scene.init(textures, error)) {
            std::fprintf(stderr, "pawprint: the renderer's shaders do not build on this driver: %s\n", error.c_str());
            rc = kNoDisplay;
        }

        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // no imgui.ini next to wherever the game was started
        ImGui::StyleColorsDark();
        const gl::UiFonts fonts = loadFonts(32.0f);
        io.FontGlobalScale = 0.5f;  // the atlas is drawn at twice the size the overlay needs
        gl::UiDrawer uiDrawer(textures, fonts);
        ImGui_ImplSDL2_InitForOpenGL(window, gl);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        // The font atlas and the UI's GL objects are made now, not inside the first frame.
        ImGui_ImplOpenGL3_CreateDeviceObjects();

        // Sound in a window, open before the first scene so its music is heard from the start;
        // screenshot runs stay silent (and need no sound card).
        if (rc == 0 && !screenshotRun) engine.service<AudioService>().openDevice();

        // The first scene: the one asked for, else the first of the scene list.
        std::string sceneName = opts.scene;
        if (rc == 0 && sceneName.empty()) {
            if (engine.sceneList().empty()) {
                std::fprintf(stderr, "pawprint: no scene given and the scene list is empty\n");
                rc = 2;
            } else {
                sceneName = engine.sceneList().front();
            }
        }
        // A recording starts from the state before the scene loads, as a replay does.
        RecordingHeader recordStart;
        if (!opts.recordFile.empty()) recordStart = captureRecordingHeader(engine, sceneName, 1.0 / 60.0);
    // The player's preferences are checked and applied as the first scene loads.
    engine.service<prefs::PreferencesService>();
        if (rc == 0) {
            std::vector<std::string> errors;
            if (!engine.loadSceneNow(sceneName, &errors)) {
                std::fprintf(stderr, "pawprint: scene \"%s\" does not load:\n", sceneName.c_str());
                for (auto& e : errors) std::fprintf(stderr, "  %s\n", e.c_str());
                rc = 2;
            }
        }

        RenderWorld& world = engine.service<RenderWorld>();
        world.setPosing(true);
        InputService& input = engine.service<InputService>();
        {
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window, &w, &h);
            Screen::setSize(w, h);
        }
        // The test controller, announced to the game by SDL's queue like a pad plugged in.
        gl::VirtualPad virtualPad;
        if (rc == 0 && opts.padScript) {
            std::string why;
            if (!virtualPad.attach(*opts.padScript, why)) {
                std::fprintf(stderr, "pawprint: %s\n", why.c_str());
                rc = 2;
            }
        }
        InputRecorder recorder;
        if (rc == 0 && !opts.recordFile.empty()) {
            std::string why;
            if (recorder.open(opts.recordFile, recordStart, why)) {
                input.startRecording(&recorder);
            } else {
                std::fprintf(stderr, "pawprint: %s\n", why.c_str());
                rc = 2;
            }
        }
        DrawList list;
        gl::StatsAverager stats;
        bool showOverlay = false, screenshotWanted = false;
        std::uint64_t appliedRevision = ~std::uint64_t(0);
        std::uint64_t walletCommits = ~std::uint64_t(0);
        std::string note;  // a short note on screen (a screenshot written) until noteUntil
        Clock::time_point noteUntil{};
        int fpsCap = opts.fpsCap;
        bool noticesDismissed = false;  // what the stores say about damaged files, until OK
        std::uint64_t noticesSeen = save_notices::revision();  // a new saving problem shows again
        long frame = 0;
        auto last = Clock::now();
        bool running = rc == 0;
        while (running) {
            const auto frameStart = Clock::now();
            if (virtualPad.attached()) {
                std::string why;
                if (!virtualPad.play(engine.sceneName(), screenshotWanted, why)) {
                    std::fprintf(stderr, "pawprint: %s\n", why.c_str());
                    rc = 1;
                    break;
                }
            }
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) {
                ImGui_ImplSDL2_ProcessEvent(&ev);
                input.handleSdlEvent(ev);
                const WindowEventEffect fx = handleWindowEvent(engine, ev, screenshotRun);
                if (fx.toggleFullscreen && !screenshotRun) prefs::step(prefs::Fullscreen, 1);
                if (fx.quit) running = false;
                if (fx.toggleOverlay) showOverlay = !showOverlay;
                if (fx.screenshot) screenshotWanted = true;
                if (fx.resized) {
                    int w = 0, h = 0;
                    SDL_GL_GetDrawableSize(window, &w, &h);
                    Screen::setSize(w, h);
                }
            }
            if (!running) break;
            // A payment with its progress became durable: say so for a moment.
            if (const std::uint64_t saved = engine.wallet().committedTransactions(); saved != walletCommits) {
                if (walletCommits != ~std::uint64_t(0)) {
                    note = "Progress saved";
                    noteUntil = Clock::now() + std::chrono::seconds(2);
                }
                walletCommits = saved;
            }
            // The player's display settings, whenever they change (and once at the start).
            if (prefs::revision() != appliedRevision && !screenshotRun) {
                appliedRevision = prefs::revision();
                const bool wantFull = prefs::on(prefs::Fullscreen);
                const bool isFull = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                if (wantFull != isFull) SDL_SetWindowFullscreen(window, wantFull ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                if (opts.vsync) SDL_GL_SetSwapInterval(prefs::on(prefs::VSync) ? 1 : 0);
                static constexpr int kCaps[] = {0, 30, 60, 120, 144};
                const int capChoice = std::clamp(prefs::choice(prefs::FrameRateCap), 0, 4);
                fpsCap = opts.fpsCap > 0 ? opts.fpsCap : kCaps[capChoice];
            }

            // Real frame time; a screenshot run steps 1/60 s so its picture repeats exactly.
            const auto now = Clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (screenshotRun || frame == 0) dt = 1.0f / 60.0f;
            dt = std::min(dt, 0.25f);

            gl::FrameStats fs;
            auto t0 = Clock::now();
            engine.frame(dt);
            fs.simMs = msSince(t0);
            if (engine.quitRequested()) running = false;

            int width = 0, height = 0;
            SDL_GL_GetDrawableSize(window, &width, &height);
            // The back ends ask the window system for sizes and the mouse: not the front end's
            // own work, so outside its timing, as the GL calls are.
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            auto t1 = Clock::now();
            world.buildDrawList(list, height > 0 ? float(width) / float(height) : 1.0f);
            // The player's draw distance and shadows.
            list.camera.farClip = std::min(list.camera.farClip, std::max(list.camera.nearClip + 1.0f, prefs::get(prefs::DrawDistance)));
            if (!prefs::on(prefs::Shadows)) list.shadows.instances.clear();
            fs.drawListMs = msSince(t1);
            ImGui::NewFrame();
            uiDrawer.draw(engine, ImGui::GetBackgroundDrawList(), Vec2(float(width), float(height)));
            if (AdNetwork* ads = engine.findService<AdNetwork>())
                gl::drawAds(*ads, ImGui::GetForegroundDrawList(), Vec2(float(width), float(height)), fonts);
            if (showOverlay) drawOverlay(stats.average(), float(height) / 720.0f, &engine.timings());
            if (!note.empty() && Clock::now() < noteUntil) drawNote(note, float(height) / 720.0f);
            if (const std::uint64_t rev = save_notices::revision(); rev != noticesSeen) {
                noticesSeen = rev;
                noticesDismissed = false;
            }
            if (!noticesDismissed) noticesDismissed = !drawStoreNotices(engine);
            ImGui::Render();
            fs.frontEndMs = msSince(t1);
            fs.uiMs = fs.frontEndMs - fs.drawListMs;

            auto t2 = Clock::now();
            // The view at the resolution scale, read each frame so a change shows at once.
            const gl::PixelSize windowPixels{width, height};
            const gl::PixelSize view = scaledView.begin(windowPixels, prefs::get(prefs::RenderScale));
            fs.drawCalls3d = scene.draw(list, view.width, view.height);
            scaledView.finish(windowPixels);
            ImDrawData* dd = ImGui::GetDrawData();
            ImGui_ImplOpenGL3_RenderDrawData(dd);
            for (int i = 0; i < dd->CmdListsCount; ++i)
                for (const ImDrawCmd& cmd : dd->CmdLists[i]->CmdBuffer)
                    if (!cmd.UserCallback) ++fs.drawCallsUi;
            ++frame;

            if (screenshotRun && frame >= screenshotFrame) {
                std::string why;
                if (!gl::writeScreenshot(opts.screenshotPath, width, height, why)) {
                    std::fprintf(stderr, "pawprint: %s\n", why.c_str());
                    rc = 4;
                } else {
                    std::printf("pawprint: wrote %s (%dx%d)\n", opts.screenshotPath.c_str(), width, height);
                    logLayout(engine, opts.screenshotPath, Vec2(float(width), float(height)));
                }
                running = false;
            }
            if (screenshotWanted) {
                screenshotWanted = false;
                std::string why;
                auto file = gl::nextScreenshotName(DataDir::path() / "screenshots");
                if (gl::writeScreenshot(file, width, height, why)) {
                    log::info("render", "screenshot {}", file.string());
                    logLayout(engine, file.string(), Vec2(float(width), float(height)));
                    note = "Screenshot saved: " + file.filename().string();
                } else {
                    log::warn("render", "screenshot failed: {}", why);
                    note = "Screenshot failed";
                }
                noteUntil = Clock::now() + std::chrono::seconds(3);
            }
            SDL_GL_SwapWindow(window);
            fs.submitMs = msSince(t2);
            fs.frameMs = msSince(frameStart);
            engine.timings().addFrontEnd(float(fs.frontEndMs), float(fs.frameMs));
            fs.objects = engine.objectCount();
            fs.renderers = list.renderers;
            fs.culled = list.culled;
            fs.instances = list.instanceCount();
            fs.paused = engine.paused();
            // The first frames upload meshes and textures: the closing figures leave them out.
            if (frame > kWarmUpFrames) stats.add(fs);

            if (!screenshotRun && opts.frames >= 0 && frame >= opts.frames) running = false;
            if (fpsCap > 0) {
                auto due = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fpsCap));
                std::this_thread::sleep_until(due);
            }
        }
        if (recorder.isOpen()) {
            input.startRecording(nullptr);
            std::string why;
            if (recorder.close(why)) log::info("input", "recorded {} frames to {}", recorder.frames(), opts.recordFile);
            else std::fprintf(stderr, "pawprint: cannot write %s: %s\n", opts.recordFile.c_str(), why.c_str());
        }
        if (stats.frames() > 0) {
            gl::FrameStats all = stats.overall();
            log::info("render",
                      "{} frames: {:.2f} ms a frame, simulation {:.3f} ms, front end {:.3f} ms (draw list {:.3f}, "
                      "UI {:.3f}), GL submit {:.2f} ms, draw calls {} (3D {}, UI {})",
                      stats.frames(), all.frameMs, all.simMs, all.frontEndMs, all.drawListMs, all.uiMs, all.submitMs,
                      all.drawCalls3d + all.drawCallsUi, all.drawCalls3d, all.drawCallsUi);
        }
        engine.settings().flushAndWait();
        // The controllers close while SDL still has them.
        input.closePads();
        engine.service<AudioService>().closeDevice();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return rc;
}

}  // namespace pw
