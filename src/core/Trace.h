#pragma once

#include <string_view>

// Why something failed that the user sees only as a general error ("未知 / 其他错误！", an empty
// list, no picture): a trace for the maintainer, never shown in the window. Traces go nowhere
// until the program gives them a sink; the desktop sends them to Qt's logging categories
// clipscope.network, clipscope.player, clipscope.script and clipscope.media, quiet unless QT_LOGGING_RULES
// enables them.
enum class TraceArea {
    Network,
    Player,
    Script,
    Media, // merging and inspecting media files
};

struct TraceSink {
    bool (*enabled)(TraceArea area);
    void (*write)(TraceArea area, std::string_view message);
};

// Set once, before any trace is written.
void SetTraceSink(const TraceSink& sink);

// Whether a trace of `area` goes anywhere; a caller builds its message only then.
bool Tracing(TraceArea area);
void Trace(TraceArea area, std::string_view message);
