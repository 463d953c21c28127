/*
 * Keeps the program's state in an optional, so that explicit calls begin and end its life.
 */
#include "app/GlobalState.h"

#include <optional>

namespace {

std::optional<GlobalState> state;

} // namespace

GlobalState& ProgramState()
{
    return *state;
}

void InitGlobalState()
{
    state.emplace();
}

void ReleaseGlobalState()
{
    state.reset();
}
