#pragma once

#include <QOpenGLWidget>

struct mpv_handle;
struct mpv_render_context;

// The video picture, drawn by mpv's renderer into the widget's framebuffer; black while idle.
class VideoSurface : public QOpenGLWidget {
public:
    VideoSurface(QWidget* parent, mpv_handle* mpv);
    // The renderer must go while its OpenGL context is current, and before the player.
    ~VideoSurface() override;
    VideoSurface(const VideoSurface&) = delete;
    VideoSurface& operator=(const VideoSurface&) = delete;

    void Repaint();
    void SetIdle(bool idle);

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    mpv_handle* mpv_;
    mpv_render_context* render_ = nullptr;
    bool idle_ = true;
};
