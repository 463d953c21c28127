#pragma once

// The window toolkit for a test or probe program: on the offscreen platform unless another one
// is asked for (an X display, say), with the program's cache and settings files in folders of its
// own for as long as it lives, never in the user's.
#include <QApplication>
#include <QTemporaryDir>

class OffscreenApplication {
public:
    OffscreenApplication(int& argumentCount, char** arguments)
        : application_(argumentCount, arguments)
    {
    }

private:
    // Made before the toolkit, which reads the environment as it starts.
    struct Surroundings {
        Surroundings()
        {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
            qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
        }
        QTemporaryDir cache;
        QTemporaryDir settings;
    };

    Surroundings surroundings_;
    QApplication application_;
};
