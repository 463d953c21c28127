/*
 * Passes the command-line arguments to RunClipscope, whose result becomes the exit code.
 */
#include "app/Program.h"

int main(int argumentCount, char** arguments)
{
    return RunClipscope(std::vector<const char*>(arguments, arguments + argumentCount));
}
