#include "ui/VideoSurface.h"

#include "ui/OnItsThread.h"

#include <mpv/render_gl.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

void* GetProcAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

} // namespace

VideoSurface::VideoSurface(QWidget* parent, mpv_handle* mpv)
    : QOpenGLWidget(parent)
    , mpv_(mpv)
{
}

VideoSurface::~VideoSurface()
{
    makeCurrent();
    if (render_)
        mpv_render_context_free(render_);
    doneCurrent();
}

void VideoSurface::Repaint()
{
    update();
}

void VideoSurface::SetIdle(bool idle)
{
    idle_ = idle;
    update();
}

void VideoSurface::initializeGL()
{
    mpv_opengl_init_params gl {GetProcAddress, nullptr};
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&render_, mpv_, parameters) < 0) {
        render_ = nullptr;
        return;
    }
    mpv_render_context_set_update_callback(
        render_, CallOnItsThread<VideoSurface, &VideoSurface::Repaint>, this);
}

void VideoSurface::paintGL()
{
    if (!render_ || idle_) {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const qreal scale = devicePixelRatioF();
    mpv_opengl_fbo framebuffer {static_cast<int>(defaultFramebufferObject()),
        static_cast<int>(width() * scale), static_cast<int>(height() * scale), 0};
    int flip = 1;
    // The window's thread paints the frame and goes back to its events at once, rather than wait
    // in libmpv until the frame is due: a press, and every window operation a Play asks for,
    // would otherwise wait behind the frames of the video that plays.
    int waitForTheFramesTime = 0;
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &framebuffer},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &waitForTheFramesTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(render_, parameters);
}
