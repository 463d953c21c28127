// Operation sequences across many documents of one thread, run once with every engine new and
// once with engines reused between documents (and between inputs: the thread's engines stay):
// the two transcripts must be the same, so no document sees another's values, globals or
// prototype changes.
#include "FuzzInput.h"
#include "core/ScriptEngine.h"
#include "support/DocumentScript.h"

namespace {

std::vector<Gbk> Transcript(const uint8_t* data, size_t size, bool reuse)
{
    SetScriptEngineReuse(reuse);
    FuzzInput choices(data, size);
    FuzzInput texts(data, size);
    DocumentScript script(
        [&choices] { return static_cast<unsigned>(static_cast<unsigned char>(choices.SmallNumber())); },
        [&texts] { return Gbk {texts.Next()}; });
    return script.Run(48);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<Gbk> fresh = Transcript(data, size, false);
    Require(Transcript(data, size, true) == fresh);
    return 0;
}
