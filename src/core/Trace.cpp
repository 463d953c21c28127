/*
 * One sink serves the whole program; a null `enabled` turns tracing off, and Trace then leaves
 * `write` uncalled.
 */
#include "core/Trace.h"

namespace {

TraceSink sink = {nullptr, nullptr};

} // namespace

void SetTraceSink(const TraceSink& newSink)
{
    sink = newSink;
}

bool Tracing(TraceArea area)
{
    return sink.enabled != nullptr && sink.enabled(area);
}

void Trace(TraceArea area, std::string_view message)
{
    if (Tracing(area))
        sink.write(area, message);
}
